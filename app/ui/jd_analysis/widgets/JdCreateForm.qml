pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The form that starts an analysis: the draft box with its screenshots, the tier tiles (or
// that they could not be read), the error line, the start button and the cost line.
// Compact: the button at full width with the cost line centred below; otherwise the cost
// line and the button share one row.
Column {
    id: root
    required property JdAnalysisPage page
    readonly property JdAnalysisViewModel analysis: root.page.analysis
    property bool compact: false
    property int draftMinLines: root.compact ? 9 : 6
    signal pickImageRequested()
    // The warning colour: the error line, an insufficient balance and a failed screenshot.
    readonly property appBadgeColors warning: AppTheme.badgeColors(AppTheme.BadgeWarning)

    readonly property real gap: root.compact ? 24 : 20
    spacing: 0

    // Draft box: the field takes its first text from the draft, then is the source.
    Rectangle {
        id: box
        objectName: "jd-analysis-draft-box"
        width: root.width
        height: draftScroll.height + pills.height + 32
        radius: 12
        color: "white"
        border.width: 1
        border.color: draft.activeFocus ? AppTheme.ink : AppTheme.border

        TapHandler {
            onTapped: draft.forceActiveFocus()
        }
        ScrollView {
            id: draftScroll
            x: 12
            y: 8
            width: box.width - 24
            readonly property real lineHeight: draftMetrics.height
            height: Math.min(Math.max(draft.implicitHeight, root.draftMinLines * lineHeight + 16), 16 * lineHeight + 16)
            TextArea {
                id: draft
                objectName: "jd-analysis-draft"
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font: AppTheme.fonts.bodyMedium
                background: null
                leftPadding: 0
                rightPadding: 0
                Accessible.name: qsTr("Job description")
                Accessible.description: hint.text
                // The control's own placeholder does not wrap; this one does.
                Text {
                    id: hint
                    visible: draft.length === 0 && draft.preeditText === ""
                    x: draft.leftPadding
                    y: draft.topPadding
                    width: draft.width - draft.leftPadding - draft.rightPadding
                    text: qsTr("Paste the full job description (responsibilities and requirements), or upload a screenshot")
                    wrapMode: Text.Wrap
                    font: draft.font
                    color: AppTheme.mutedText
                }
                Component.onCompleted: draft.text = root.analysis.draftText
                onTextChanged: root.analysis.draftText = draft.text
            }
        }
        FontMetrics {
            id: draftMetrics
            font: draft.font
        }
        Flow {
            id: pills
            x: 12
            y: draftScroll.y + draftScroll.height + 8
            width: box.width - 24
            spacing: 8

            AbstractButton {
                id: upload
                objectName: "jd-analysis-upload-image"
                enabled: !root.analysis.hasUploadingImages
                opacity: enabled ? 1 : 0.45
                text: qsTr("Upload screenshot")
                Accessible.name: text
                focusPolicy: Qt.StrongFocus
                implicitHeight: 32
                leftPadding: 12
                rightPadding: 14
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                onClicked: root.pickImageRequested()
                background: Rectangle {
                    radius: height / 2
                    color: upload.hovered ? AppTheme.lightFill : "white"
                    border.width: upload.visualFocus ? 2 : 1
                    border.color: upload.visualFocus ? AppTheme.accent : AppTheme.border
                }
                contentItem: Row {
                    spacing: 6
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "upload"
                        width: 16
                        height: 16
                        color: AppTheme.secondaryText
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: upload.text
                        textFormat: Text.PlainText
                        font: AppTheme.fonts.labelMedium
                        color: AppTheme.secondaryText
                    }
                }
            }

            Repeater {
                model: root.analysis.images
                delegate: Rectangle {
                    id: chip
                    required property string localId
                    required property string name
                    required property bool uploading
                    required property string error
                    readonly property bool failed: chip.error !== ""
                    objectName: "jd-analysis-image-" + chip.localId
                    height: 32
                    width: Math.min(220, chipRow.implicitWidth + 20)
                    radius: 16
                    color: "white"
                    border.width: 1
                    border.color: chip.failed ? root.warning.content : AppTheme.border
                    Row {
                        id: chipRow
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        AppBusyIndicator {
                            padding: 0
                            visible: chip.uploading
                            running: visible
                            width: visible ? 16 : 0
                            height: 16
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        AppIcon {
                            visible: !chip.uploading
                            name: chip.failed ? "error" : "description"
                            color: chip.failed ? root.warning.content : AppTheme.secondaryText
                            width: visible ? 16 : 0
                            height: 16
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            width: Math.min(implicitWidth, 220 - 20 - 16 - 24 - 12)
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: AppTheme.fonts.labelMedium
                            color: chip.failed ? root.warning.content : AppTheme.ink
                        }
                        AbstractButton {
                            objectName: "jd-analysis-image-remove"
                            width: 24
                            height: 24
                            anchors.verticalCenter: parent.verticalCenter
                            Accessible.name: qsTr("Remove %1").arg(chip.name)
                            Accessible.role: Accessible.Button
                            onClicked: root.analysis.removeImage(chip.localId)
                            contentItem: AppIcon {
                                name: "close"
                                color: AppTheme.mutedText
                            }
                        }
                    }
                }
            }
        }
    }

    // Tiers.
    Item {
        visible: root.analysis.selectableTiers.count > 0
        width: root.width
        height: visible ? root.gap : 0
    }
    Text {
        visible: root.analysis.selectableTiers.count > 0
        text: qsTr("Analysis tier")
        font: AppTheme.fonts.labelLarge
        color: AppTheme.ink
        bottomPadding: 8
    }
    Grid {
        id: tiles
        objectName: "jd-analysis-tiers"
        visible: root.analysis.selectableTiers.count > 0
        readonly property int tierCount: root.analysis.selectableTiers.count
        columns: root.width >= 460 ? Math.max(1, tierCount) : 2
        spacing: 8
        readonly property real tileWidth: (root.width - (columns - 1) * spacing) / columns
        Repeater {
            model: root.analysis.selectableTiers
            delegate: AbstractButton {
                id: tile
                required property string tierId
                required property string label
                required property int points
                readonly property bool chosen: tile.tierId === root.analysis.selectedTierId
                objectName: "jd-analysis-tier-" + tile.tierId
                width: tiles.tileWidth
                implicitHeight: 64
                checked: tile.chosen
                text: Formatters.analysisTierLabel(tile.label, tile.tierId)
                Accessible.name: text
                Accessible.role: Accessible.Button
                onClicked: root.analysis.selectedTierId = tile.tierId
                background: Rectangle {
                    radius: 10
                    color: "white"
                    border.width: tile.chosen ? 1.5 : 1
                    border.color: tile.chosen ? AppTheme.ink : AppTheme.border
                }
                contentItem: Item {
                    Column {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 24 - (tile.chosen ? 24 : 0)
                        spacing: 2
                        Text {
                            width: parent.width
                            text: tile.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: AppTheme.fonts.labelLarge
                            color: AppTheme.ink
                        }
                        Text {
                            width: parent.width
                            text: qsTr("%1 points").arg(Formatters.formatPoints(tile.points))
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: AppTheme.fonts.bodySmall
                            color: AppTheme.mutedText
                        }
                    }
                    AppIcon {
                        visible: tile.chosen
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        name: "check_circle"
                        color: AppTheme.ink
                        width: 18
                        height: 18
                    }
                }
            }
        }
    }

    // Tiers that could not be read: said so, with the way to read them again.
    Item {
        visible: tiersFailed.visible
        width: root.width
        height: visible ? root.gap - 8 : 0
    }
    MaterialsSectionMessage {
        id: tiersFailed
        objectName: "jd-analysis-tiers-failed"
        visible: root.analysis.configLoadFailed && root.analysis.selectableTiers.count === 0
        width: root.width
        busy: root.analysis.loadingConfig
        message: qsTr("Analysis tiers could not be loaded")
        hasAction: !root.analysis.loadingConfig
        actionLabel: qsTr("Retry")
        actionName: "jd-analysis-tiers-retry"
        onActionClicked: root.analysis.reloadConfig.trigger()
    }

    Text {
        objectName: "jd-analysis-error"
        visible: root.analysis.errorMessage !== ""
        width: root.width
        topPadding: 12
        text: root.analysis.errorMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTheme.fonts.bodySmall
        color: root.warning.content
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    Item {
        width: root.width
        height: root.gap
    }

    // Compact: the button, then the cost line centred. Otherwise one row.
    Item {
        width: root.width
        height: root.compact ? submit.height + (cost.visible ? cost.implicitHeight + 10 : 0)
                             : Math.max(submit.height, cost.implicitHeight)
        Text {
            id: cost
            objectName: "jd-analysis-cost"
            visible: root.page.costLineShown
            x: 0
            y: root.compact ? submit.height + 10 : (parent.height - height) / 2
            width: root.compact ? parent.width : parent.width - submit.width - 16
            horizontalAlignment: root.compact ? Text.AlignHCenter : Text.AlignLeft
            text: root.page.costLineText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.fonts.bodySmall
            color: root.page.costLineInsufficient ? root.warning.content : AppTheme.secondaryText
        }
        AppButton {
            id: submit
            objectName: "jd-analysis-submit"
            x: root.compact ? 0 : parent.width - width
            fullWidth: root.compact
            width: root.compact ? parent.width : implicitWidth
            label: root.analysis.creating ? qsTr("Creating") : qsTr("Start analysis")
            iconName: "sparkle"
            loading: root.analysis.creating
            enabled: !root.analysis.creating
            onClicked: root.analysis.createAnalysis.trigger()
        }
    }
}
