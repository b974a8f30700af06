pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The agreement box under every sign-in form, with links to the terms and the privacy
// policy, and the error that shows when a code is asked for before it is ticked.
Column {
    id: root
    property bool checked: false
    property bool showError: false
    signal toggled(bool checked)
    signal termsRequested()
    signal privacyRequested()

    spacing: 2

    Row {
        width: root.width
        spacing: 4
        CheckBox {
            id: box
            objectName: "agreementCheckBox"
            checked: root.checked
            implicitWidth: 28
            implicitHeight: 28
            padding: 5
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
                border.color: root.showError ? AppTheme.danger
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
            width: root.width - box.width - 4
            anchors.verticalCenter: box.verticalCenter
            Text {
                text: qsTr("I have read and agree to the ")
                font: AppTheme.font(13)
                color: AppTheme.secondaryText
                Accessible.ignored: true
            }
            LinkText {
                objectName: "termsLink"
                label: qsTr("Terms of Service")
                onClicked: root.termsRequested()
            }
            Text {
                text: qsTr(" and ")
                font: AppTheme.font(13)
                color: AppTheme.secondaryText
                Accessible.ignored: true
            }
            LinkText {
                objectName: "privacyLink"
                label: qsTr("Privacy Policy")
                onClicked: root.privacyRequested()
            }
        }
    }
    Text {
        objectName: "agreementError"
        x: 4
        width: root.width - 4
        text: qsTr("Please agree to the terms and privacy policy first")
        font: AppTheme.font(12)
        color: AppTheme.danger
        wrapMode: Text.Wrap
        opacity: root.showError ? 1 : 0
        // The column leaves a hidden error out; a height bound to the text's own implicit
        // height loops while the text lays itself out again.
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    component LinkText: AppLink {
        id: link
        implicitWidth: linkLabel.implicitWidth
        implicitHeight: linkLabel.implicitHeight
        Text {
            id: linkLabel
            text: link.label
            textFormat: Text.PlainText
            font: AppTheme.font(13, 500)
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
