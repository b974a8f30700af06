pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The country selector: a bottom sheet on compact windows, a dialog otherwise. It shows
// while its list exists; choosing a row or closing it ends the list.
AppPopup {
    id: root
    property CountryCodeViewModel picker: null
    property string title: qsTr("Select country/region")
    property string selectedIsoCode
    property bool compactLayout: false
    signal chosen(int row)
    signal dismissed()

    readonly property real windowWidth: parent ? parent.width : 0
    readonly property real windowHeight: parent ? parent.height : 0

    modal: true
    dim: true
    focus: true
    padding: 0
    width: compactLayout ? windowWidth : Math.min(440, windowWidth - 32)
    height: compactLayout ? windowHeight * 0.72 : Math.min(520, windowHeight - 32)
    x: (windowWidth - width) / 2
    y: compactLayout ? windowHeight - height : (windowHeight - height) / 2
    onPickerChanged: root.picker ? root.open() : root.close()
    onClosed: root.dismissed()
    onOpened: if (!root.compactLayout) search.forceActiveFocus()

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: "white"
        }
        Rectangle {
            visible: root.compactLayout
            anchors.bottom: parent.bottom
            width: parent.width
            height: 16
            color: "white"
        }
    }

    Item {
        anchors.fill: parent
        Item {
            id: header
            width: parent.width
            height: 60
            Text {
                objectName: "countryPickerTitle"
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 80
                text: root.title
                textFormat: Text.PlainText
                font: AppTheme.font(18, 600)
                color: AppTheme.ink
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ToolButton {
                objectName: "countryPickerClose"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 40
                implicitHeight: 40
                focusPolicy: Qt.StrongFocus
                contentItem: Item {
                    AppIcon { anchors.centerIn: parent; name: "close"; color: AppTheme.mutedText; width: 20; height: 20 }
                }
                Accessible.name: qsTr("Close")
                onClicked: root.close()
                Accessible.onPressAction: root.close()
            }
        }
        TextField {
            id: search
            objectName: "countrySearch"
            anchors.top: header.bottom
            x: 20
            width: parent.width - 40
            height: 44
            placeholderText: qsTr("Select country/region")
            placeholderTextColor: AppTheme.mutedText
            font: AppTheme.font(15)
            leftPadding: 40
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            Accessible.name: qsTr("Select country/region")
            onTextEdited: if (root.picker) root.picker.search(search.text)
            background: Rectangle {
                radius: 8
                color: AppTheme.lightFill
                border.width: search.activeFocus ? 2 : 1
                border.color: search.activeFocus ? AppTheme.accent : AppTheme.border
                AppIcon {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    color: AppTheme.mutedText
                    width: 18
                    height: 18
                }
            }
        }
        ListView {
            id: list
            objectName: "countryList"
            anchors.top: search.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            width: parent.width
            clip: true
            model: root.picker
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                id: row
                required property int index
                required property string displayName
                required property string dialCode
                required property string isoCode
                readonly property bool selected: row.isoCode === root.selectedIsoCode
                objectName: "countryRow_" + row.isoCode
                width: list.width
                height: 48
                focusPolicy: Qt.StrongFocus
                Accessible.name: row.displayName + " " + row.dialCode
                Accessible.selected: row.selected
                onClicked: root.chosen(row.index)
                Accessible.onPressAction: root.chosen(row.index)
                contentItem: Item {
                    Text {
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 96
                        text: row.displayName
                        textFormat: Text.PlainText
                        font: AppTheme.font(15, row.selected ? 700 : 400)
                        color: AppTheme.ink
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.dialCode
                        textFormat: Text.PlainText
                        font: AppTheme.font(15, row.selected ? 700 : 400)
                        color: row.selected ? AppTheme.accent : AppTheme.secondaryText
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
