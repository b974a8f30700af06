import QtQuick
import QtQuick.Controls
import Kestrova

// One knowledge-base item in the list: the question (two lines at most), the answer's
// preview below it, and a menu with Delete.
AbstractButton {
    id: root
    required property string qaPairId
    required property string question
    required property string answerPreview
    property int answerPreviewLines: 2
    signal deleteRequested()

    objectName: "knowledge-base-item-" + qaPairId
    text: question
    implicitHeight: Math.max(texts.implicitHeight, 36) + 28
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: question
    Accessible.description: answerPreview
    Accessible.onPressAction: root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    contentItem: Item {}
    background: Rectangle {
        color: root.hovered ? AppTheme.lightFill : "transparent"
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.border }
    }

    AppIcon {
        id: bubble
        x: 4
        y: 16
        width: 18
        height: 18
        name: "forum"
        color: AppTheme.secondaryText
    }
    Column {
        id: texts
        x: bubble.x + bubble.width + 12
        y: 14
        width: menuButton.x - x - 8
        spacing: 4
        Text {
            objectName: "itemQuestion"
            width: parent.width
            text: root.question
            textFormat: Text.PlainText
            font: AppTheme.font(15, 600)
            color: AppTheme.ink
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            objectName: "itemAnswerPreview"
            visible: root.answerPreview !== ""
            width: parent.width
            text: root.answerPreview
            textFormat: Text.PlainText
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
            maximumLineCount: root.answerPreviewLines
            elide: Text.ElideRight
        }
    }
    ToolButton {
        id: menuButton
        objectName: "itemMenu"
        x: root.width - width
        y: 8
        width: 40
        height: 40
        focusPolicy: Qt.StrongFocus
        // The tool tip is the same in both languages.
        Accessible.name: qsTr("More")
        AppToolTip { text: qsTr("More") }
        contentItem: Item {
            AppIcon { anchors.centerIn: parent; width: 20; height: 20; name: "more_horiz"; color: AppTheme.secondaryText }
        }
        onClicked: menu.open()
        Menu {
            id: menu
            y: menuButton.height
            MenuItem {
                objectName: "itemDelete"
                text: qsTr("Delete")
                icon.source: "qrc:/Kestrova/ui/core/icons/delete.svg"
                icon.color: AppTheme.danger
                palette.windowText: AppTheme.danger
                onTriggered: root.deleteRequested()
            }
        }
    }
}
