import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// The shared dialog: header with tile and close button, body, right-aligned action bar.
// Its limits follow the window's width class. It takes the keyboard focus when it opens;
// Escape closes it without a result.
AppPopup {
    id: root
    property string title
    property string icon: ""
    property color accentColor: AppTheme.accent
    default property alias content: body.data
    property alias actions: actionsLayout.children
    property real maxWidth: 560
    property real maxHeight: 760
    property appInsets contentInsets: AppLayout.insets(24, 20, 24, 24)
    property bool scrollable: true
    property bool showClose: true
    // False for a dialog that places its own buttons in its body.
    property bool showActions: true
    property bool barrierDismissible: true
    property var result: undefined
    // An editor that must ask before closing: Escape and the close button only report
    // closeRequested, and a tap outside does nothing.
    property bool guardsClose: false
    signal finished(var result)
    signal closeRequested()

    function dismiss(): void {
        if (guardsClose)
            closeRequested()
        else
            closeWith(undefined)
    }

    readonly property adaptiveFrameLimits limits: AppLayout.dialogLimits(parent ? parent.width : 0,
                                                         parent ? parent.height : 0, maxWidth, maxHeight)

    function closeWith(value: var): void {
        result = value
        close()
    }

    modal: true
    dim: true
    focus: true
    anchors.centerIn: parent
    padding: 0
    closesByUser: !guardsClose
    closesOnPressOutside: barrierDismissible
    width: limits.maxWidth
    height: Math.min(limits.maxHeight, frame.implicitHeight)
    onClosed: finished(result)

    background: Rectangle {
        radius: 16
        color: "white"
        border.width: 1
        border.color: AppTheme.border
    }

    ColumnLayout {
        id: frame
        anchors.fill: parent
        spacing: 0
        clip: true
        focus: true
        Keys.onEscapePressed: (event) => {
            event.accepted = root.guardsClose
            if (root.guardsClose)
                root.closeRequested()
        }

        Item {
            objectName: "dialogHeader"
            Layout.fillWidth: true
            implicitHeight: headerRow.implicitHeight + 36
            RowLayout {
                id: headerRow
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 18
                anchors.topMargin: 18
                anchors.bottomMargin: 18
                spacing: 12
                Rectangle {
                    visible: root.icon !== ""
                    width: 38
                    height: 38
                    radius: 8
                    color: Qt.rgba(root.accentColor.r, root.accentColor.g, root.accentColor.b, 0.1)
                    AppIcon { anchors.centerIn: parent; width: 20; height: 20; name: root.icon; color: root.accentColor }
                }
                Text {
                    objectName: "dialogTitle"
                    Layout.fillWidth: true
                    text: root.title
                    textFormat: Text.PlainText
                    font: AppTheme.font(18, 700)
                    lineHeight: 1.25
                    color: AppTheme.ink
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                ToolButton {
                    objectName: "dialogClose"
                    visible: root.showClose
                    implicitWidth: 40
                    implicitHeight: 40
                    contentItem: Item {
                        AppIcon { anchors.centerIn: parent; name: "close"; color: AppTheme.mutedText; width: 20; height: 20 }
                    }
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: qsTr("Close")
                    AppToolTip { text: qsTr("Close") }
                    onClicked: root.dismiss()
                    Accessible.onPressAction: if (enabled) root.dismiss()
                    Keys.onReturnPressed: root.dismiss()
                    Keys.onEnterPressed: root.dismiss()
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.border }
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: body.implicitHeight + root.contentInsets.top + root.contentInsets.bottom
            contentHeight: implicitHeight
            interactive: root.scrollable && contentHeight > height
            clip: true
            ScrollBar.vertical: ScrollBar { policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            Item {
                id: body
                x: root.contentInsets.left
                y: root.contentInsets.top
                width: scroller.width - root.contentInsets.left - root.contentInsets.right
                implicitHeight: childrenRect.height
                height: implicitHeight
            }
        }

        Item {
            objectName: "dialogActions"
            visible: root.showActions && root.actions.length > 0
            Layout.fillWidth: true
            implicitHeight: visible ? actionsLayout.implicitHeight + 28 : 0
            Rectangle { width: parent.width; height: 1; color: AppTheme.border }
            GridLayout {
                id: actionsLayout
                // The actions are the layout's children, which Qt 6.4's compiler reads only as
                // untyped values: qmllint cannot type-check this binding.
                readonly property real rowWidth: {
                    var sum = 0
                    for (var i = 0; i < root.actions.length; ++i)
                        sum += root.actions[i].implicitWidth // qmllint disable compiler
                    return sum + 8 * Math.max(0, root.actions.length - 1)
                }
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.top: parent.top
                anchors.topMargin: 12
                columns: rowWidth <= parent.width - 40 ? Math.max(1, root.actions.length) : 1
                columnSpacing: 8
                rowSpacing: 8
            }
        }
    }
}
