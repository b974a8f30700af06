import QtQuick
import QtQuick.Controls
import Kestrova

// The check box and the links to the terms and the privacy policy; its border turns red
// while the hint asks for it.
Row {
    id: root
    property bool checked: true
    property bool warn: false
    property int pixelSize: 13
    signal toggled(bool checked)
    signal termsRequested()
    signal privacyRequested()

    spacing: 6

    CheckBox {
        id: box
        objectName: "landing-agreement-checkbox"
        checked: root.checked
        implicitWidth: 26
        implicitHeight: 26
        padding: 4
        Accessible.name: qsTr("I have read and agree to the ") + qsTr("Terms of Service") + qsTr(" and ")
                         + qsTr("Privacy Policy")
        onToggled: root.toggled(box.checked)
        indicator: Rectangle {
            x: box.leftPadding
            y: (box.height - height) / 2
            width: 18
            height: 18
            radius: 4
            color: box.checked ? AppTheme.ink : "white"
            border.width: box.visualFocus ? 2 : 1.5
            border.color: root.warn ? AppTheme.danger
                                    : (box.visualFocus ? AppTheme.accent
                                                       : (box.checked ? AppTheme.ink : AppTheme.strongBorder))
            AppIcon {
                anchors.centerIn: parent
                visible: box.checked
                name: "check"
                color: "white"
                width: 14
                height: 14
            }
        }
        contentItem: Item {}
    }
    Flow {
        width: root.width - box.width - root.spacing
        anchors.verticalCenter: box.verticalCenter
        Text {
            text: qsTr("I have read and agree to the ")
            font: AppTheme.font(root.pixelSize)
            color: AppTheme.secondaryText
            Accessible.ignored: true
        }
        LinkText {
            objectName: "landing-terms"
            pixelSize: root.pixelSize
            label: qsTr("Terms of Service")
            onClicked: root.termsRequested()
        }
        Text {
            text: qsTr(" and ")
            font: AppTheme.font(root.pixelSize)
            color: AppTheme.secondaryText
            Accessible.ignored: true
        }
        LinkText {
            objectName: "landing-privacy"
            pixelSize: root.pixelSize
            label: qsTr("Privacy Policy")
            onClicked: root.privacyRequested()
        }
    }

    component LinkText: AppLink {
        id: link
        property int pixelSize: 13
        implicitWidth: linkLabel.implicitWidth
        implicitHeight: linkLabel.implicitHeight
        Text {
            id: linkLabel
            text: link.label
            textFormat: Text.PlainText
            font: AppTheme.font(link.pixelSize, 500)
            color: AppTheme.accent
            Accessible.ignored: true
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: link.visualFocus ? 1 : 0
            border.color: AppTheme.accent
        }
    }
}
