import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import LandingText

// The first page's text, images and controls drawn bare, laid out as the wide landing page
// lays them out: the logo and the platforms' logos from the app's own files, its four line
// icons painted from the app's own drawings (LineIcon), the Material
// style's start button (an AbstractButton with the kit's background and its hidden spinner),
// the agreement's check box and links and the page's scroll bar.
Window {
    id: root
    width: 1280
    height: 832
    visible: true
    color: "#FAF8F5"

    readonly property string sans: "Noto Sans CJK SC"
    readonly property string serif: "Noto Serif CJK SC"
    readonly property color ink: "#17120E"
    readonly property color secondary: "#46403A"
    readonly property color accent: "#B0512E"
    readonly property real contentWidth: 1180
    readonly property real leftWidth: (contentWidth - 72) * 6 / 11
    readonly property real rightWidth: contentWidth - 72 - leftWidth

    component Body: Text {
        font.family: root.sans
        font.pixelSize: 14
        color: root.secondary
        wrapMode: Text.Wrap
        lineHeight: 1.3
    }
    component Heading: Text {
        font.family: root.serif
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: root.ink
        wrapMode: Text.Wrap
    }

    component Link: AbstractButton {
        id: link
        focusPolicy: Qt.StrongFocus
        padding: 0
        contentItem: Text {
            text: link.text
            font.family: root.sans
            font.pixelSize: 13
            font.weight: Font.Medium
            color: root.accent
        }
        background: Rectangle {
            color: "transparent"
            border.width: link.visualFocus ? 1 : 0
            border.color: root.accent
        }
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height + 64 + 36
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: page
            x: (root.width - root.contentWidth) / 2
            y: 64
            width: root.contentWidth
            spacing: 54
            Row {
                spacing: 10
                Image {
                    width: 36
                    height: 36
                    source: "assets/kestrova_app_logo.jpg"
                    sourceSize.width: 72
                    sourceSize.height: 72
                    fillMode: Image.PreserveAspectCrop
                    mipmap: true
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTranslate("LandingExpandedView", "Quendrel")
                    font.family: root.sans
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    color: root.ink
                }
            }
            Row {
                spacing: 72
                Column {
                    width: root.leftWidth
                    spacing: 20
                    Text {
                        width: parent.width
                        text: qsTranslate("LandingHeadline", "Your AI interview copilot — from résumé to landing the ")
                              + "<font color=\"" + root.accent + "\">Offer</font>"
                        textFormat: Text.StyledText
                        font.family: root.serif
                        font.pixelSize: 48
                        font.weight: Font.Bold
                        color: root.ink
                        wrapMode: Text.Wrap
                        lineHeight: 1.2
                    }
                    Body {
                        width: parent.width
                        font.pixelSize: 17
                        text: qsTranslate("LandingExpandedView", "Real-time interview help · resume tools · with you every step")
                    }
                    AbstractButton {
                        id: start
                        width: startLabel.implicitWidth + 26 + 32
                        height: 48
                        focus: true
                        focusPolicy: Qt.StrongFocus
                        padding: 0
                        text: startLabel.text
                        background: Rectangle {
                            radius: 8
                            color: root.ink
                            Rectangle {
                                anchors.fill: parent
                                radius: 8
                                color: "white"
                                opacity: start.pressed ? 0.08 : (start.hovered ? 0.04 : 0)
                            }
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: false
                            running: false
                            width: 24
                            height: 24
                        }
                        Row {
                            anchors.centerIn: parent
                            spacing: 8
                            Text {
                                id: startLabel
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTranslate("LandingExpandedView", "Start")
                                font.family: root.sans
                                font.pixelSize: 16
                                font.weight: Font.Medium
                                color: "white"
                            }
                            LineIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 18
                                height: 18
                                name: "arrow_forward"
                                color: "white"
                            }
                        }
                    }
                    Row {
                        spacing: 6
                        CheckBox {
                            id: agree
                            checked: true
                            implicitWidth: 26
                            implicitHeight: 26
                            padding: 4
                            indicator: Rectangle {
                                x: agree.leftPadding
                                y: (agree.height - height) / 2
                                width: 18
                                height: 18
                                radius: 4
                                color: agree.checked ? root.ink : "white"
                                border.width: 1.5
                                border.color: root.ink
                                LineIcon {
                                    anchors.centerIn: parent
                                    visible: agree.checked
                                    width: 14
                                    height: 14
                                    name: "check"
                                    color: "white"
                                }
                            }
                            contentItem: Item {}
                        }
                        Body {
                            anchors.verticalCenter: agree.verticalCenter
                            font.pixelSize: 13
                            text: qsTranslate("LandingAgreementLine", "I have read and agree to the ")
                        }
                        Link {
                            anchors.verticalCenter: agree.verticalCenter
                            text: qsTranslate("LandingAgreementLine", "Terms of Service")
                        }
                        Body {
                            anchors.verticalCenter: agree.verticalCenter
                            font.pixelSize: 13
                            text: qsTranslate("LandingAgreementLine", " and ")
                        }
                        Link {
                            anchors.verticalCenter: agree.verticalCenter
                            text: qsTranslate("LandingAgreementLine", "Privacy Policy")
                        }
                    }
                }
                Column {
                    width: root.rightWidth
                    spacing: 12
                    Heading {
                        width: parent.width
                        text: qsTranslate("LandingExpandedView", "Works with common remote-interview platforms")
                    }
                    Body {
                        width: parent.width
                        text: qsTranslate("LandingExpandedView", "By capturing system audio to read the interview, it works with virtually any meeting or remote-interview platform.")
                    }
                    Flow {
                        width: parent.width
                        spacing: 16
                        Repeater {
                            model: ["dingtalk", "tencent-meeting", "feishu", "zoom", "teams", "google-meet"]
                            delegate: Image {
                                required property string modelData
                                height: 24
                                fillMode: Image.PreserveAspectFit
                                source: "assets/platforms/" + modelData + ".png"
                                sourceSize.height: 48
                            }
                        }
                    }
                    Heading {
                        width: parent.width
                        text: qsTranslate("LandingExpandedView", "Core Features")
                    }
                    Repeater {
                        model: [["01", "AI Interview Copilot", "Real-time insights, tailored advice, instant feedback"],
                                ["02", "Resume Builder", "Create and manage multiple resumes, support PDF/DOCX import"]]
                        delegate: Row {
                            required property var modelData
                            spacing: 16
                            Text {
                                text: parent.modelData[0]
                                font.family: root.serif
                                font.pixelSize: 24
                                color: root.accent
                            }
                            Column {
                                spacing: 4
                                Text {
                                    text: qsTranslate("LandingContent", parent.parent.modelData[1])
                                    font.family: root.sans
                                    font.pixelSize: 16
                                    font.weight: Font.DemiBold
                                    color: root.ink
                                }
                                Body { text: qsTranslate("LandingContent", parent.parent.modelData[2]) }
                            }
                        }
                    }
                }
            }
            Row {
                spacing: 56
                Column {
                    width: root.leftWidth
                    spacing: 12
                    Heading {
                        width: parent.width
                        text: qsTranslate("LandingExpandedView", "What our users say")
                    }
                    Repeater {
                        model: [["Mobile App Developer - Apple", "24K/mo", "Couldn't be bothered hooking up a laptop for the video round—just propped my phone in auto mode, glanced at the keywords and picked it right up. Smooth the whole way through."],
                                ["Backend Engineer - TikTok", "35K/mo", "The system-design rounds really grilled me. It doesn't answer for you—it just flags which trade-offs are easy to miss, and you carry the thread yourself. The direction was always on point."]]
                        delegate: Column {
                            required property var modelData
                            width: root.leftWidth
                            spacing: 6
                            Text {
                                text: qsTranslate("LandingContent", parent.modelData[0]) + "  "
                                      + qsTranslate("LandingContent", parent.modelData[1])
                                font.family: root.sans
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: root.ink
                            }
                            Body {
                                width: parent.width
                                text: qsTranslate("LandingContent", parent.modelData[2])
                                maximumLineCount: 3
                                elide: Text.ElideRight
                            }
                            Row {
                                spacing: 4
                                LineIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 14
                                    height: 14
                                    name: "check_circle"
                                    color: root.accent
                                }
                                Body {
                                    anchors.verticalCenter: parent.verticalCenter
                                    font.pixelSize: 12
                                    text: qsTranslate("LandingBadge", "Verified user · offer confirmed")
                                }
                            }
                        }
                    }
                }
                Row {
                    Repeater {
                        model: [["30K+", "Offers"], ["95%", "Satisfaction rate"], ["20+", "Languages"]]
                        delegate: Column {
                            required property var modelData
                            width: root.rightWidth / 3
                            spacing: 4
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: parent.modelData[0]
                                font.family: root.serif
                                font.pixelSize: 30
                                font.weight: Font.Bold
                                color: root.ink
                            }
                            Body {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                font.pixelSize: 13
                                text: qsTranslate("LandingContent", parent.modelData[1])
                            }
                        }
                    }
                }
            }
        }
    }
}
