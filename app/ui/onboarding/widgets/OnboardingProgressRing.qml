import QtQuick
import Kestrova

// A small accent ring that fills to `value` (0 to 1), moving from the last value it showed.
Item {
    id: root
    property real value: 0
    property real shown: value
    Behavior on shown { NumberAnimation { duration: 600; easing.type: Easing.OutCubic } }
    onShownChanged: canvas.requestPaint()

    Accessible.role: Accessible.ProgressBar
    Accessible.name: Math.round(root.value * 100) + "%"

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            var r = Math.min(width, height) / 2 - 2
            ctx.lineWidth = 3
            ctx.strokeStyle = OnboardingStyle.hairline
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.strokeStyle = OnboardingStyle.accent
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * root.shown)
            ctx.stroke()
        }
    }
}
