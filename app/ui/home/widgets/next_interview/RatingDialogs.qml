import QtQuick
import QtQuick.Controls
import Kestrova

// The once-per-run rating question and the feedback that follows it. Neither closes by a
// tap outside; both feedback buttons send the rating.
Item {
    id: root
    signal rated(int rating, string text, bool withText)

    function open() {
        ratingDialog.open()
    }

    AdaptiveAppDialog {
        id: ratingDialog
        objectName: "ratingDialog"
        parent: Overlay.overlay
        title: qsTr("How's your experience?")
        icon: "star"
        maxWidth: 460
        showClose: false
        barrierDismissible: false
        closesByUser: false
        onFinished: result => {
            if (result !== undefined) {
                feedbackDialog.rating = result
                feedbackDialog.open()
            }
        }
        Column {
            width: parent.width
            spacing: 16
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTr("Your rating is important to us. It helps us improve our product and provide better service.")
                font: AppTheme.font(13)
                color: AppTheme.secondaryText
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 24
                RatingChoice {
                    objectName: "rating0"
                    label: qsTr("Poor")
                    iconName: "error"
                    tint: "#d64545"
                    onChosen: ratingDialog.closeWith(0)
                }
                RatingChoice {
                    objectName: "rating1"
                    label: qsTr("Average")
                    iconName: "star"
                    tint: "#e0a100"
                    onChosen: ratingDialog.closeWith(1)
                }
                RatingChoice {
                    objectName: "rating2"
                    label: qsTr("Good")
                    iconName: "check_circle"
                    tint: "#2e9d5b"
                    onChosen: ratingDialog.closeWith(2)
                }
            }
        }
    }

    AdaptiveAppDialog {
        id: feedbackDialog
        objectName: "feedbackDialog"
        parent: Overlay.overlay
        property int rating: 0
        title: qsTr("Tell us more")
        icon: "edit"
        maxWidth: 480
        showClose: false
        barrierDismissible: false
        closesByUser: false
        onAboutToShow: feedbackText.text = ""
        onFinished: result => root.rated(feedbackDialog.rating, feedbackText.text, result === true)
        Column {
            width: parent.width
            spacing: 12
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTr("Please tell us your suggestions, we will work hard to improve.")
                font: AppTheme.font(13)
                color: AppTheme.secondaryText
            }
            TextArea {
                id: feedbackText
                objectName: "feedbackText"
                width: parent.width
                height: 5 * font.pixelSize * 1.5 + 16
                wrapMode: TextArea.Wrap
                placeholderText: qsTr("Enter your feedback...")
                Accessible.name: qsTr("Feedback")
            }
        }
        actions: [
            AppButton {
                objectName: "feedbackClose"
                label: qsTr("Close")
                variant: AppTheme.ButtonSecondary
                onClicked: feedbackDialog.closeWith(false)
            },
            AppButton {
                objectName: "feedbackSend"
                label: qsTr("Send")
                onClicked: feedbackDialog.closeWith(true)
            }
        ]
    }
}
