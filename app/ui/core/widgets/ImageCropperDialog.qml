pragma ComponentBehavior: Bound

import QtQuick
import Kestrova

// The interactive cropper: the image with a movable, resizable crop frame and the ratio
// presets (free, the image's own, square, 3:2, 4:3, 16:9). Reports the area in image pixels.
// With the keyboard: Tab reaches the frame, the presets and the buttons; the arrow keys move
// the frame (with Shift they resize it); Escape cancels.
AppPopup {
    id: root
    property url source
    property string title: qsTr("Crop image")
    property size imageSize: Qt.size(0, 0)
    property real ratio: 0 // 0: free
    signal chosen(rect area)
    signal cancelled()

    property bool decided: false
    readonly property real scaleFactor: imageSize.width > 0
        ? Math.min(view.width / imageSize.width, view.height / imageSize.height) : 1

    modal: true
    dim: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 640, 720)
    height: Math.min(parent ? parent.height - 32 : 640, 640)
    padding: 16
    closesOnPressOutside: false
    onClosed: if (!decided) cancelled()

    function applyRatio(value: real): void {
        ratio = value
        // Function-level locals: Qt 6.4's compiler cannot compile block-scoped ones.
        var nw = frame.width
        var nh = frame.width / value
        if (value > 0) {
            if (nh > view.shownHeight) { nh = view.shownHeight; nw = nh * value }
            if (nw > view.shownWidth) { nw = view.shownWidth; nh = nw / value }
            frame.width = nw
            frame.height = nh
        }
        keepFrameInside()
    }
    function keepFrameInside(): void {
        frame.x = Math.max(view.offsetX, Math.min(frame.x, view.offsetX + view.shownWidth - frame.width))
        frame.y = Math.max(view.offsetY, Math.min(frame.y, view.offsetY + view.shownHeight - frame.height))
    }
    // Moves the frame by (dx, dy), or with resize grows it, keeping the ratio and the image.
    function nudge(dx: real, dy: real, resize: bool): void {
        // Function-level locals: Qt 6.4's compiler cannot compile block-scoped ones.
        var w = Math.max(24, Math.min(frame.width + dx, view.offsetX + view.shownWidth - frame.x))
        var h = ratio > 0 ? w / ratio : Math.max(24, Math.min(frame.height + dy, view.offsetY + view.shownHeight - frame.y))
        if (resize) {
            h = Math.min(h, view.offsetY + view.shownHeight - frame.y)
            if (ratio > 0)
                w = h * ratio
            frame.width = w
            frame.height = h
        } else {
            frame.x += dx
            frame.y += dy
        }
        keepFrameInside()
    }
    function confirm(): void {
        decided = true
        const s = scaleFactor
        chosen(Qt.rect(Math.round((frame.x - view.offsetX) / s), Math.round((frame.y - view.offsetY) / s),
                       Math.round(frame.width / s), Math.round(frame.height / s)))
        close()
    }

    // One ratio preset: width over height, 0 for free.
    component RatioPreset: AppButton {
        id: preset
        required property real value
        dense: true
        variant: Math.abs(root.ratio - preset.value) < 0.0001 ? AppTheme.ButtonPrimary : AppTheme.ButtonSecondary
        onClicked: root.applyRatio(preset.value)
    }

    background: Rectangle { radius: 16; color: "white"; border.width: 1; border.color: AppTheme.border }

    Column {
        anchors.fill: parent
        spacing: 12
        Item {
            id: view
            width: parent.width
            height: root.availableHeight - presets.height - buttons.height - 24
            readonly property real shownWidth: root.imageSize.width * root.scaleFactor
            readonly property real shownHeight: root.imageSize.height * root.scaleFactor
            readonly property real offsetX: (width - shownWidth) / 2
            readonly property real offsetY: (height - shownHeight) / 2
            clip: true
            Image {
                x: view.offsetX
                y: view.offsetY
                width: view.shownWidth
                height: view.shownHeight
                source: root.source
                fillMode: Image.Stretch
                autoTransform: true
            }
            Rectangle {
                id: frame
                objectName: "cropFrame"
                x: view.offsetX
                y: view.offsetY
                width: view.shownWidth
                height: view.shownHeight
                color: "transparent"
                border.width: 2
                border.color: "white"
                activeFocusOnTab: true
                Accessible.role: Accessible.Grip
                Accessible.name: qsTr("Crop area")
                Accessible.description: qsTr("Arrow keys move it; with Shift they resize it.")
                Keys.onPressed: (event) => {
                    const step = 10
                    const resize = (event.modifiers & Qt.ShiftModifier) !== 0
                    const moves = {
                        [Qt.Key_Left]: [-step, 0], [Qt.Key_Right]: [step, 0],
                        [Qt.Key_Up]: [0, -step], [Qt.Key_Down]: [0, step]
                    }
                    const move = moves[event.key]
                    if (!move)
                        return
                    root.nudge(move[0], move[1], resize)
                    event.accepted = true
                }
                Rectangle {
                    // Where the keyboard is.
                    visible: frame.activeFocus
                    anchors.fill: parent
                    anchors.margins: 3
                    color: "transparent"
                    border.width: 1
                    border.color: AppTheme.accent
                }
                Rectangle { anchors.fill: parent; anchors.margins: -1; color: "transparent"; border.width: 1; border.color: AppTheme.ink; opacity: 0.4 }
                MouseArea {
                    anchors.fill: parent
                    drag.target: frame
                    drag.minimumX: view.offsetX
                    drag.minimumY: view.offsetY
                    drag.maximumX: view.offsetX + view.shownWidth - frame.width
                    drag.maximumY: view.offsetY + view.shownHeight - frame.height
                }
                Rectangle {
                    width: 18
                    height: 18
                    radius: 9
                    color: AppTheme.accent
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: -9
                    MouseArea {
                        anchors.fill: parent
                        property point start
                        onPressed: (mouse) => start = Qt.point(mouse.x, mouse.y)
                        onPositionChanged: (mouse) => {
                            let w = Math.max(24, frame.width + mouse.x - start.x)
                            w = Math.min(w, view.offsetX + view.shownWidth - frame.x)
                            let h = root.ratio > 0 ? w / root.ratio : Math.max(24, frame.height + mouse.y - start.y)
                            h = Math.min(h, view.offsetY + view.shownHeight - frame.y)
                            if (root.ratio > 0) w = h * root.ratio
                            frame.width = w
                            frame.height = h
                        }
                    }
                }
            }
        }
        Flow {
            id: presets
            width: parent.width
            spacing: 8
            RatioPreset { label: qsTr("Free"); value: 0 }
            RatioPreset {
                label: qsTr("Original")
                value: root.imageSize.height > 0 ? root.imageSize.width / root.imageSize.height : 0
            }
            RatioPreset { label: qsTr("Square"); value: 1 }
            RatioPreset { label: "3:2"; value: 3 / 2 }
            RatioPreset { label: "4:3"; value: 4 / 3 }
            RatioPreset { label: "16:9"; value: 16 / 9 }
        }
        Row {
            id: buttons
            anchors.right: parent.right
            spacing: 8
            AppButton {
                objectName: "cropCancel"
                label: qsTr("Cancel")
                variant: AppTheme.ButtonSecondary
                onClicked: root.close()
            }
            AppButton {
                objectName: "cropConfirm"
                label: qsTr("Crop")
                onClicked: root.confirm()
            }
        }
    }
}
