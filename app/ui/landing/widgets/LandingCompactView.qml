pragma ComponentBehavior: Bound

import QtQuick
import Kestrova

// Compact windows: the sections in a bouncing column, under a bar with Start and the
// agreement on a white fade.
Item {
    id: root
    required property LandingViewModel viewModel

    readonly property real margin: 20
    readonly property real columnWidth: width - 2 * margin

    LandingContent { id: content }

    // The column fades into the bar's gradient and ends above its controls.
    Flickable {
        id: scroll
        objectName: "landing-compact-scroll"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        anchors.bottomMargin: -bar.fadeHeight
        contentWidth: width
        contentHeight: column.height + 150
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true

        Column {
            id: column
            x: root.margin
            y: 24
            width: root.columnWidth
            spacing: 32

            // Welcome.
            Column {
                width: parent.width
                spacing: 16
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
                LandingHeadline {
                    width: parent.width
                    pixelSize: 28
                }
            }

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

            LandingSection {
                width: parent.width
                heading: qsTr("What our users say")
                Repeater {
                    model: content.testimonials
                    delegate: LandingTestimonialCard {
                        width: root.columnWidth
                    }
                }
                Repeater {
                    model: content.moreTestimonials
                    delegate: LandingTestimonialCard {
                        width: root.columnWidth
                    }
                }
            }

            LandingFigures { width: parent.width; model: content.figures }
        }
    }

    // The bar over the bottom of the column.
    Rectangle {
        id: bar
        objectName: "landing-bottom-bar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        readonly property real fadeHeight: 36
        height: barColumn.implicitHeight + fadeHeight + 20
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: bar.fadeHeight / bar.height; color: Qt.rgba(1, 1, 1, 0.95) }
            GradientStop { position: 1.0; color: "white" }
        }
        Column {
            id: barColumn
            x: root.margin
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            width: root.columnWidth
            spacing: 10
            AppButton {
                objectName: "landing-start"
                fullWidth: true
                label: qsTr("Start")
                iconName: "arrow_forward"
                onClicked: root.viewModel.start(false)
            }
            LandingAgreementLine {
                width: parent.width
                checked: root.viewModel.agreementAccepted
                onToggled: checked => root.viewModel.setAgreement(checked, false)
                onTermsRequested: root.viewModel.openTerms()
                onPrivacyRequested: root.viewModel.openPrivacy()
            }
        }
    }
}
