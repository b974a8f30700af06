pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// Medium and expanded windows: the page centred, in two columns (expanded) or one (medium).
// Start asks for the agreement with a hint under it instead of a sheet.
Item {
    id: root
    required property LandingViewModel viewModel
    readonly property bool twoColumns: AppLayout.sizeForWidth(width) === AppLayout.Expanded

    readonly property real sideMargin: twoColumns ? 48 : 40
    readonly property real contentWidth: Math.min(twoColumns ? 1180 : 720, width - 2 * sideMargin)
    readonly property real firstRowLeft: twoColumns ? (contentWidth - 72) * 6 / 11 : contentWidth
    readonly property real firstRowRight: twoColumns ? contentWidth - 72 - firstRowLeft : contentWidth
    readonly property real secondRowLeft: twoColumns ? (contentWidth - 56) * 6 / 11 : contentWidth
    readonly property real secondRowRight: twoColumns ? contentWidth - 56 - secondRowLeft : contentWidth

    LandingContent { id: content }

    Flickable {
        objectName: "landing-expanded-scroll"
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
            spacing: root.twoColumns ? 54 : 40

            Column {
                width: parent.width
                spacing: 40
                Row {
                    spacing: 10
                    AppLogo { size: 36; radius: 8 }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Quendrel")
                        font: AppTheme.font(22, 700)
                        color: AppTheme.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                }

                Grid {
                    columns: root.twoColumns ? 2 : 1
                    columnSpacing: 72
                    rowSpacing: 40

                    // The hero.
                    Column {
                        width: root.firstRowLeft
                        spacing: 20
                        LandingHeadline {
                            width: parent.width
                            pixelSize: root.twoColumns ? 48 : 40
                        }
                        Text {
                            width: Math.min(parent.width, 560)
                            text: qsTr("Real-time interview help · resume tools · with you every step")
                            font: AppTheme.font(17)
                            color: AppTheme.secondaryText
                            wrapMode: Text.Wrap
                        }
                        Item { width: 1; height: 8 }
                        AppButton {
                            objectName: "landing-start"
                            height: 48
                            label: qsTr("Start")
                            iconName: "arrow_forward"
                            iconTrailing: true
                            onClicked: root.viewModel.start(true)
                        }
                        Column {
                            width: parent.width
                            spacing: 2
                            LandingAgreementLine {
                                width: parent.width
                                checked: root.viewModel.agreementAccepted
                                warn: root.viewModel.hintShown
                                onToggled: checked => root.viewModel.setAgreement(checked, true)
                                onTermsRequested: root.viewModel.openTerms()
                                onPrivacyRequested: root.viewModel.openPrivacy()
                            }
                            Item {
                                x: 32
                                width: parent.width - 32
                                height: hint.implicitHeight
                                Text {
                                    id: hint
                                    objectName: root.viewModel.hintShown ? "landing-agreement-error"
                                                                         : "landing-agreement-empty"
                                    width: parent.width
                                    // Set only while shown: a hidden text still puts its glyphs in
                                    // the window's glyph caches.
                                    text: root.viewModel.hintShown || opacity > 0
                                          ? qsTr("Please agree to the terms and privacy policy first") : ""
                                    font: AppTheme.font(12)
                                    color: AppTheme.danger
                                    wrapMode: Text.Wrap
                                    opacity: root.viewModel.hintShown ? 1 : 0
                                    Behavior on opacity { NumberAnimation { duration: 120 } }
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: root.viewModel.hintShown ? text : ""
                                }
                            }
                        }
                    }

                    Column {
                        width: root.firstRowRight
                        spacing: 30
                        LandingSection {
                            width: parent.width
                            heading: qsTr("Works with common remote-interview platforms")
                            text: qsTr("By capturing system audio to read the interview, it works with virtually any meeting or remote-interview platform.")
                            LandingPlatforms { width: parent.width; model: content.platforms }
                        }
                        LandingSection {
                            width: parent.width
                            heading: qsTr("Core Features")
                            LandingFeatures { width: parent.width; model: content.features }
                        }
                    }
                }
            }

            Grid {
                columns: root.twoColumns ? 2 : 1
                columnSpacing: 56
                rowSpacing: 40
                LandingSection {
                    width: root.secondRowLeft
                    heading: qsTr("What our users say")
                    Repeater {
                        model: content.testimonials
                        delegate: LandingTestimonialRow { width: root.secondRowLeft }
                    }
                }
                LandingFigures {
                    width: root.secondRowRight
                    model: content.figures
                }
            }
        }
    }
}
