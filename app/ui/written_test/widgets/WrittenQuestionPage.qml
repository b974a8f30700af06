import QtQuick
import Kestrova

// One captured question: its image card, then its answer (or the spinner while it is written).
Flickable {
    id: root
    required property int index
    required property int number
    required property string questionImg
    required property string answer
    signal optionsRequested(string answer, point at)

    objectName: "writtenQuestionPage" + root.number
    contentHeight: column.implicitHeight + 96
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick

    // Readable width on wide windows, centred.
    Column {
        id: column
        width: Math.min(root.width - 32, 760)
        x: (root.width - width) / 2
        y: 16
        spacing: 16

        // The question image in a 16:9 frame.
        Rectangle {
            objectName: "writtenQuestionCard"
            visible: root.questionImg !== ""
            width: parent.width
            height: questionColumn.implicitHeight + 32
            radius: 12
            color: "white"
            border.color: AppTheme.border
            Column {
                id: questionColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12
                Item {
                    width: parent.width
                    height: 28
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "code"; color: AppTheme.accent }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Question")
                            font: AppTheme.font(15, 600)
                            color: AppTheme.ink
                        }
                    }
                    Rectangle {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: badge.implicitWidth + 16
                        height: 24
                        radius: 12
                        color: AppTheme.lightFill
                        Text {
                            id: badge
                            objectName: "writtenQuestionBadge"
                            anchors.centerIn: parent
                            text: "#" + root.number
                            textFormat: Text.PlainText
                            font: AppTheme.font(12, 600)
                            color: AppTheme.secondaryText
                        }
                    }
                }
                Rectangle {
                    width: parent.width
                    height: width * 9 / 16
                    radius: 8
                    color: AppTheme.lightFill
                    clip: true
                    WrittenQuestionImageSource { id: imageSource; text: root.questionImg }
                    Image {
                        id: image
                        objectName: "writtenQuestionImage"
                        anchors.fill: parent
                        anchors.margins: 4
                        fillMode: Image.PreserveAspectFit
                        asynchronous: false
                        source: imageSource.source
                    }
                    Text {
                        objectName: "writtenQuestionImageFailed"
                        visible: imageSource.failure !== "" || image.status === Image.Error
                        anchors.centerIn: parent
                        width: parent.width - 24
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: imageSource.failure !== "" ? qsTr("Failed to load") + ": " + imageSource.failure : qsTr("Failed to load")
                        textFormat: Text.PlainText
                        font: AppTheme.font(13, 500)
                        color: AppTheme.danger
                    }
                }
            }
        }

        // The answer, long-pressed for its options.
        Rectangle {
            id: answerCard
            objectName: "writtenAnswerCard"
            visible: root.answer !== ""
            width: parent.width
            height: answerColumn.implicitHeight + 32
            radius: 12
            color: "white"
            border.color: AppTheme.border
            AnswerMarkdownRenderer { id: renderer; markdown: root.answer }
            Column {
                id: answerColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12
                Item {
                    width: parent.width
                    height: 28
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "lightbulb"; color: "#E0A100" }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Answer")
                            font: AppTheme.font(15, 600)
                            color: AppTheme.ink
                        }
                        AiGeneratedTag { anchors.verticalCenter: parent.verticalCenter }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; name: "touch"; color: AppTheme.mutedText }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Long press to copy")
                            font: AppTheme.font(12, 400)
                            color: AppTheme.mutedText
                        }
                    }
                }
                Text {
                    objectName: "writtenAnswerText"
                    width: parent.width
                    textFormat: Text.RichText
                    text: renderer.html
                    wrapMode: Text.Wrap
                    font: AppTheme.font(15, 400)
                    lineHeight: 1.3
                    color: AppTheme.ink
                    Accessible.role: Accessible.StaticText
                    Accessible.name: renderer.plainText
                }
            }
            TapHandler {
                onLongPressed: root.optionsRequested(root.answer, answerCard.mapToItem(null, point.position.x, point.position.y))
            }
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Answer")
            Accessible.onPressAction: root.optionsRequested(root.answer, answerCard.mapToItem(null, 16, 16))
        }

        // Waiting for the answer.
        Rectangle {
            objectName: "writtenAnswerPending"
            visible: root.answer === "" && root.questionImg !== ""
            width: parent.width
            height: 64
            radius: 12
            color: "white"
            border.color: AppTheme.border
            Row {
                anchors.centerIn: parent
                spacing: 12
                AppBusyIndicator { anchors.verticalCenter: parent.verticalCenter; running: true; width: 24; height: 24; padding: 0 }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Generating answer...")
                    font: AppTheme.font(14, 400)
                    color: AppTheme.mutedText
                }
            }
        }
    }
}
