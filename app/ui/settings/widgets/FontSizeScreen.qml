import QtQuick
import QtQuick.Controls
import Kestrova

// The font size page: a slider from 0.8 to 1.5 whose scale this page previews; the app
// takes it only with Confirm, and going back drops it.
Rectangle {
    id: root
    objectName: "fontSizeScreen"
    required property FontSizeViewModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router

    readonly property real scale: viewModel.tempFontScale
    color: AppTheme.pageBackground

    Connections {
        target: root.viewModel
        function onCloseRequested() {
            root.router.pop()
        }
    }

    GlobalAppBar {
        id: bar
        width: parent.width
        title: qsTr("Font size")
        showBack: true
        showBottomBorder: true
        onBackRequested: root.router.pop()
        actions: [
            AbstractButton {
                id: confirm
                objectName: "confirmFontSize"
                focusPolicy: Qt.StrongFocus
                padding: 10
                text: qsTr("Confirm")
                Accessible.name: qsTr("Confirm")
                onClicked: root.viewModel.confirm()
                Accessible.onPressAction: root.viewModel.confirm()
                Keys.onReturnPressed: root.viewModel.confirm()
                Keys.onEnterPressed: root.viewModel.confirm()
                contentItem: Text {
                    // Follows the chosen scale, like the sample below.
                    text: confirm.text
                    font: AppTheme.unscaledFont(16 * root.scale, 600)
                    color: AppTheme.accent
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
                background: Rectangle {
                    radius: 8
                    color: confirm.pressed ? Qt.rgba(0, 0, 0, 0.05) : "transparent"
                    border.width: confirm.visualFocus ? 2 : 0
                    border.color: AppTheme.accent
                }
            }
        ]
    }

    Column {
        id: body
        anchors.top: bar.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(720, parent.width - 32)
        spacing: 12

        AppCard {
            width: parent.width
            insets: 20
            Column {
                width: parent.width
                spacing: 12
                Item {
                    width: parent.width
                    height: 28
                    Row {
                        spacing: 10
                        anchors.verticalCenter: parent.verticalCenter
                        AppIcon {
                            name: "text_size"
                            color: AppTheme.secondaryText
                            width: 20
                            height: 20
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: qsTr("Scale")
                            font: AppTheme.font(15, 500)
                            color: AppTheme.ink
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    AppBadge {
                        objectName: "scaleBadge"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        tone: AppTheme.BadgeAccent
                        label: root.viewModel.scaleText
                    }
                }
                Row {
                    width: parent.width
                    spacing: 8
                    Text {
                        text: "0.8"
                        font: AppTheme.font(13)
                        color: AppTheme.mutedText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Slider {
                        id: slider
                        objectName: "fontScaleSlider"
                        width: parent.width - 64
                        from: 0.8
                        to: 1.5
                        stepSize: 0.1
                        snapMode: Slider.SnapAlways
                        value: root.viewModel.tempFontScale
                        Accessible.name: qsTr("Scale")
                        // Not onMoved: a screen reader sets the value without moving the handle.
                        onValueChanged: if (Math.abs(slider.value - root.viewModel.tempFontScale) > 0.001)
                                            root.viewModel.tempFontScale = slider.value
                    }
                    Text {
                        text: "1.5"
                        font: AppTheme.font(13)
                        color: AppTheme.mutedText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }

        Text {
            leftPadding: 4
            topPadding: 8
            text: qsTr("Font size")
            font: AppTheme.font(13, 500)
            color: AppTheme.mutedText
        }
    }

    AppCard {
        anchors.top: body.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: body.width
        insets: 0
        Flickable {
            id: sampleScroller
            anchors.fill: parent
            anchors.margins: 20
            contentHeight: sample.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Text {
                id: sample
                objectName: "fontSample"
                width: sampleScroller.width
                wrapMode: Text.Wrap
                text: qsTr("You can adjust the font size by dragging the slider below.") + "\n"
                      + qsTr("After setting, it will change the global font size of the system. If you encounter any problems during use, please feel free to contact us.")
                font: AppTheme.unscaledFont(16 * root.scale)
                lineHeight: 1.5
                color: AppTheme.ink
            }
        }
    }
}
