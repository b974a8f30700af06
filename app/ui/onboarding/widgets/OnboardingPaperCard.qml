import QtQuick
import Kestrova

// A plain white card with a hairline border and rounded corners; its content is a column
// inside the insets.
Rectangle {
    id: root
    default property alias content: body.data
    property real insets: 20
    property real spacing: 10

    implicitHeight: body.implicitHeight + 2 * root.insets
    height: implicitHeight
    radius: 16
    color: "white"
    border.width: 1
    border.color: OnboardingStyle.hairline

    Column {
        id: body
        x: root.insets
        y: root.insets
        width: root.width - 2 * root.insets
        spacing: root.spacing
    }
}
