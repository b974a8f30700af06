pragma ComponentBehavior: Bound

import QtQuick

// The platform logos, 24 high, in a wrapping row.
Flow {
    id: root
    property alias model: repeater.model
    spacing: 16
    Repeater {
        id: repeater
        delegate: Image {
            required property string name
            required property string logo
            height: 24
            fillMode: Image.PreserveAspectFit
            source: logo
            sourceSize.height: 48
            Accessible.role: Accessible.Graphic
            Accessible.name: name
        }
    }
}
