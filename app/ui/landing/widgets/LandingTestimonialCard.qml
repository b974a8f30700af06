import QtQuick
import Kestrova

// A testimonial of the compact layout: avatar, role, pay tag, quote and the badge.
Rectangle {
    id: root
    required property string role
    required property string pay
    required property string avatar
    required property string quote

    implicitHeight: body.implicitHeight + 32
    height: implicitHeight
    radius: 14
    color: AppTheme.lightFill

    Column {
        id: body
        x: 16
        y: 16
        width: root.width - 32
        spacing: 10
        Row {
            width: parent.width
            spacing: 10
            Image {
                id: face
                width: 36
                height: 36
                source: root.avatar
                sourceSize.width: 72
                sourceSize.height: 72
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                width: Math.min(implicitWidth, parent.width - face.width - payTag.width - 20)
                anchors.verticalCenter: parent.verticalCenter
                text: root.role
                textFormat: Text.PlainText
                font: AppTheme.font(14, 600)
                color: AppTheme.ink
                elide: Text.ElideRight
            }
            Rectangle {
                id: payTag
                anchors.verticalCenter: parent.verticalCenter
                width: payText.implicitWidth + 16
                height: payText.implicitHeight + 6
                radius: height / 2
                color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.12)
                Text {
                    id: payText
                    anchors.centerIn: parent
                    text: root.pay
                    textFormat: Text.PlainText
                    font: AppTheme.font(12, 600)
                    color: AppTheme.accent
                }
            }
        }
        Text {
            text: "\u201C"
            font.family: AppTheme.serifFamily
            font.pixelSize: AppTheme.font(28).pixelSize
            color: AppTheme.accent
            Accessible.ignored: true
        }
        Text {
            width: parent.width
            text: root.quote
            textFormat: Text.PlainText
            font: AppTheme.font(14)
            color: AppTheme.ink
            wrapMode: Text.Wrap
            lineHeight: 1.3
        }
        Rectangle {
            width: parent.width
            height: 1
            color: AppTheme.border
        }
        LandingBadge {}
    }
}
