import QtQuick
import QtQuick.Controls
import Kestrova

// Asks for the agreement when Start is pressed unticked in the compact layout: a bottom
// sheet over a transparent background. Any way of closing it other than Agree cancels.
Popup {
    id: root
    property string title: qsTr("Please read and agree to the agreement")
    objectName: "landing-agreement-sheet"
    required property LandingViewModel viewModel

    parent: Overlay.overlay
    modal: true
    dim: false
    focus: true
    padding: 20
    topPadding: 24
    bottomPadding: 28
    width: parent ? parent.width : 0
    x: 0
    // From the height the content asks for: the popup shrinks itself to what fits below y,
    // so a y read back from that height would keep the sheet as short as its first frame.
    y: parent ? parent.height - implicitHeight : 0

    background: Rectangle {
        radius: 16
        color: "white"
        border.color: AppTheme.border
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 16
            color: "white"
        }
    }

    contentItem: Column {
        spacing: 20
        Row {
            spacing: 8
            AppIcon {
                width: 22
                height: 22
                name: "gavel"
                color: AppTheme.ink
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "landing-sheet-title"
                text: root.title
                textFormat: Text.PlainText
                font: AppTheme.font(17, 600)
                color: AppTheme.ink
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        AgreementWords {
            width: root.availableWidth
            onTermsRequested: root.viewModel.openTerms()
            onPrivacyRequested: root.viewModel.openPrivacy()
        }
        Row {
            spacing: 12
            AppButton {
                objectName: "landing-sheet-cancel"
                width: (root.availableWidth - 12) / 2
                variant: AppTheme.ButtonSecondary
                label: qsTr("Cancel")
                onClicked: root.close()
            }
            AppButton {
                objectName: "landing-sheet-agree"
                width: (root.availableWidth - 12) / 2
                label: qsTr("Agree")
                onClicked: {
                    root.close()
                    root.viewModel.agreeInSheet()
                }
            }
        }
    }

    // The agreement sentence with its two links; the plain words are as tall as the links,
    // so the line shares one baseline.
    component AgreementWords: Flow {
        id: words
        signal termsRequested()
        signal privacyRequested()
        Text {
            text: qsTr("I have read and agree to the") + " "
            textFormat: Text.PlainText
            height: terms.height
            verticalAlignment: Text.AlignVCenter
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        LinkButton {
            id: terms
            objectName: "landing-sheet-terms"
            label: qsTr("Terms of Use")
            onClicked: words.termsRequested()
        }
        Text {
            text: qsTr(" and ")
            height: terms.height
            verticalAlignment: Text.AlignVCenter
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
            Accessible.ignored: true
        }
        LinkButton {
            objectName: "landing-sheet-privacy"
            label: qsTr("Privacy Policy")
            onClicked: words.privacyRequested()
        }
    }
}
