import QtQuick
import QtQuick.Controls
import Kestrova

// The floating panel's card: the header (a drag area with the counter, the question and the
// live dot), the answer, and the hot-key hint.
Rectangle {
    id: root
    required property OverlayContentViewModel viewModel
    readonly property color accent: "#D97757"

    radius: 16
    color: Qt.rgba(0, 0, 0, 0.62)

    Connections {
        target: root.viewModel
        // The answer's text is laid out as soon as it changes, so both see the new extent.
        function onScrollToTopRequested() {
            answerScroller.contentY = answerScroller.originY
            root.viewModel.frameRequested()
        }
        function onScrollByRequested(dy: real) {
            var target = root.viewModel.scrollTarget(
                answerScroller.contentY, dy, answerScroller.height, answerScroller.originY,
                answerScroller.originY + answerScroller.contentHeight - answerScroller.height)
            if (target !== answerScroller.contentY) {
                answerScroller.contentY = target
                root.viewModel.frameRequested()
            }
        }
    }

    Item {
        id: header
        objectName: "overlayHeader"
        x: 16
        y: 10
        width: parent.width - 32
        height: 44
        DragHandler {
            target: null
            onActiveChanged: if (active) root.viewModel.startDragging()
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 4
            radius: 2
            color: root.accent
        }
        Row {
            y: 14
            width: parent.width
            spacing: 10
            Text {
                objectName: "overlayCounter"
                visible: root.viewModel.showsCounter
                text: root.viewModel.counterText
                textFormat: Text.PlainText
                font: AppTheme.font(14, 700)
                color: root.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                visible: root.viewModel.showsCounter
                width: 1
                height: 14
                color: Qt.rgba(1, 1, 1, 0.25)
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "overlayTitle"
                width: parent.width - (root.viewModel.showsCounter ? counterWidth.width + 21 : 0)
                       - (root.viewModel.live ? 18 : 0)
                text: root.viewModel.title
                textFormat: Text.PlainText
                font: AppTheme.font(14, 600)
                color: "white"
                elide: Text.ElideRight
                maximumLineCount: 1
                anchors.verticalCenter: parent.verticalCenter
                TextMetrics {
                    id: counterWidth
                    font: AppTheme.font(14, 700)
                    text: root.viewModel.counterText
                }
            }
            Rectangle {
                objectName: "overlayLiveDot"
                visible: root.viewModel.live
                width: 8
                height: 8
                radius: 4
                color: root.accent
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Flickable {
        id: answerScroller
        objectName: "overlayAnswer"
        x: 16
        anchors.top: header.bottom
        anchors.topMargin: 6
        anchors.bottom: footer.top
        anchors.bottomMargin: 8
        width: parent.width - 32
        visible: root.viewModel.answerHtml !== ""
        contentWidth: width
        contentHeight: answer.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
            width: 3
            contentItem: Rectangle {
                implicitWidth: 3
                radius: 1.5
                color: Qt.rgba(1, 1, 1, 0.35)
            }
        }
        Text {
            id: answer
            width: answerScroller.width - 8
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            text: root.viewModel.answerHtml
            font: AppTheme.font(14)
            lineHeight: 1.55
            color: "#E8E1D9"
        }
    }

    Text {
        objectName: "overlayPlaceholder"
        visible: root.viewModel.answerHtml === ""
        anchors.centerIn: answerScroller
        text: root.viewModel.placeholderText
        textFormat: Text.PlainText
        font: AppTheme.font(14)
        color: Qt.rgba(1, 1, 1, 0.6)
    }

    Text {
        id: footer
        objectName: "overlayHint"
        x: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        width: parent.width - 32
        text: root.viewModel.hotKeyHint
        textFormat: Text.PlainText
        font: AppTheme.font(11)
        color: Qt.rgba(1, 1, 1, 0.4)
        elide: Text.ElideRight
    }
}
