import QtQuick
import QtQuick.Controls
import Kestrova

// The app bar: centred title, optional back arrow and actions, optional bottom line.
// The back arrow asks the screen to go back (backRequested); the screen decides how.
Rectangle {
    id: root
    property string title: ""
    property bool showBack: false
    property alias actions: actionRow.data
    property bool showBottomBorder: false
    property font titleStyle: AppTheme.fonts.titleSmall
    signal backRequested()

    implicitHeight: 56
    color: "white"

    ToolButton {
        id: back
        objectName: "appBarBack"
        visible: root.showBack
        width: 48
        height: 48
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.StrongFocus
        contentItem: Item {
            AppIcon { anchors.centerIn: parent; name: "arrow_back"; color: AppTheme.ink; width: 18; height: 18 }
        }
        Accessible.name: qsTr("Back")
        AppToolTip { text: qsTr("Back") }
        onClicked: root.backRequested()
        Accessible.onPressAction: if (back.enabled) root.backRequested()
        Keys.onReturnPressed: root.backRequested()
        Keys.onEnterPressed: root.backRequested()
    }
    Text {
        objectName: "appBarTitle"
        anchors.centerIn: parent
        width: parent.width - 2 * Math.max(back.visible ? 56 : 16, actionRow.width + 16)
        horizontalAlignment: Text.AlignHCenter
        text: root.title
        textFormat: Text.PlainText
        font: root.titleStyle
        color: AppTheme.ink
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }
    Rectangle {
        visible: root.showBottomBorder
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppTheme.border
    }
}
