pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrova

// Follows one resume import: a status card with the upload and reading progress, then the
// live preview of the resume being written. Leaving never stops the import.
Rectangle {
    id: root
    objectName: "asyncResumeImportScreen"
    required property AsyncResumeImportViewModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router

    readonly property bool wide: AppLayout.usesExpandedContent(Window.width > 0 ? Window.width : width)
    readonly property color successColour: "#2E7D32"
    color: AppTheme.pageBackground

    Connections {
        target: root.viewModel
        function onLeaveRequested(result: var) {
            if (root.router.canPop)
                root.router.pop(result)
            else
                root.router.go("/resumes")
        }
    }

    // Narrow: an app bar with its back action.
    GlobalAppBar {
        id: bar
        visible: !root.wide
        width: parent.width
        height: visible ? implicitHeight : 0
        title: qsTr("Import resume")
        showBack: true
        showBottomBorder: true
        onBackRequested: root.viewModel.leave()
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: page.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: page
            width: Math.min(root.wide ? 1180 : 720, scroller.width) - 2 * x0
            readonly property real x0: root.wide ? 32 : 16
            x: (scroller.width - width) / 2
            y: root.wide ? 24 : 16
            spacing: 16

            // Wide: a header row with the back button and the title, then a divider.
            Column {
                visible: root.wide
                width: parent.width
                spacing: 16
                Row {
                    spacing: 14
                    AbstractButton {
                        id: back
                        objectName: "importBack"
                        width: 40
                        height: 40
                        Accessible.name: qsTr("Back")
                        Accessible.role: Accessible.Button
                        onClicked: root.viewModel.leave()
                        background: Rectangle {
                            radius: 10
                            color: back.hovered ? Qt.rgba(0, 0, 0, 0.04) : "white"
                            border.width: back.visualFocus ? 2 : 1
                            border.color: back.visualFocus ? AppTheme.accent : AppTheme.border
                        }
                        contentItem: Item {
                            AppIcon {
                                anchors.centerIn: parent
                                width: 20
                                height: 20
                                name: "arrow_back"
                                color: AppTheme.ink
                            }
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Import resume")
                        font: AppTheme.fonts.headlineSmall
                        color: AppTheme.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: AppTheme.border
                }
            }

            // The status card: a live region named by its status title.
            AppCard {
                id: card
                objectName: "resumeImportStatusCard"
                width: parent.width
                insets: 20
                Accessible.role: Accessible.StatusBar
                Accessible.name: root.viewModel.statusTitle
                Column {
                    width: parent.width
                    spacing: 12
                    Row {
                        spacing: 12
                        Rectangle {
                            width: 40
                            height: 40
                            radius: 20
                            color: AppTheme.lightFill
                            AppIcon {
                                anchors.centerIn: parent
                                width: 22
                                height: 22
                                name: root.viewModel.failed ? "error"
                                    : root.viewModel.completed ? "check_circle" : "description"
                                color: root.viewModel.failed ? AppTheme.danger
                                     : root.viewModel.completed ? root.successColour : AppTheme.secondaryText
                            }
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Row {
                                spacing: 8
                                Text {
                                    objectName: "resume-import-status"
                                    text: root.viewModel.statusTitle
                                    textFormat: Text.PlainText
                                    font: AppTheme.fonts.titleMedium
                                    color: AppTheme.ink
                                }
                                AppBusyIndicator {
                                    padding: 0
                                    visible: !root.viewModel.finished
                                    running: visible
                                    width: 18
                                    height: 18
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            Text {
                                objectName: "resumeImportLine"
                                width: card.width - 100
                                wrapMode: Text.Wrap
                                text: root.viewModel.statusLine
                                textFormat: Text.PlainText
                                font: AppTheme.fonts.bodyMedium
                                color: root.viewModel.failed ? AppTheme.danger : AppTheme.secondaryText
                            }
                        }
                    }
                    Text {
                        objectName: "resumeImportPoints"
                        visible: text !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: root.viewModel.pointsLine
                        textFormat: Text.PlainText
                        font: AppTheme.fonts.bodySmall
                        color: AppTheme.secondaryText
                    }
                    ImportProgressRow {
                        objectName: "resume-import-upload-progress"
                        visible: root.viewModel.showsProgress
                        width: parent.width
                        label: qsTr("Upload file")
                        moving: root.viewModel.uploadMoving
                        value: root.viewModel.uploadValue
                        trailingText: root.viewModel.uploadText
                        done: root.viewModel.uploadDone
                        doneColour: root.successColour
                    }
                    ImportProgressRow {
                        objectName: "resume-import-parse-progress"
                        visible: root.viewModel.showsProgress
                        width: parent.width
                        label: qsTr("Read resume")
                        value: root.viewModel.parseValue
                        trailingText: root.viewModel.parseText
                    }
                }
            }

            // The live preview, or the placeholder until one can be shown.
            AppCard {
                objectName: "resume-import-live-preview"
                visible: root.viewModel.hasPreview
                width: parent.width
                insets: 24
                Column {
                    width: parent.width
                    spacing: 14
                    Text {
                        objectName: "previewName"
                        visible: text !== ""
                        text: root.viewModel.previewName
                        textFormat: Text.PlainText
                        font: AppTheme.fonts.headlineSmall
                        color: AppTheme.ink
                    }
                    Text {
                        visible: text !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: root.viewModel.previewContact
                        textFormat: Text.PlainText
                        font: AppTheme.fonts.bodyMedium
                        color: AppTheme.secondaryText
                    }
                    // Section titles, each with a divider, and the entries below them.
                    Column {
                        id: previewRows
                        width: parent.width
                        spacing: 6
                        Repeater {
                            model: root.viewModel.previewRows
                            delegate: Column {
                                id: previewRow
                                required property int index
                                required property bool isTitle
                                required property string title
                                required property string heading
                                required property string detail
                                width: previewRows.width
                                spacing: previewRow.isTitle ? 6 : 2
                                topPadding: previewRow.isTitle && previewRow.index > 0 ? 8 : 0
                                Text {
                                    visible: previewRow.isTitle
                                    text: previewRow.title
                                    textFormat: Text.PlainText
                                    font: AppTheme.fonts.titleSmall
                                    color: AppTheme.ink
                                }
                                Rectangle {
                                    visible: previewRow.isTitle
                                    width: parent.width
                                    height: 1
                                    color: AppTheme.border
                                }
                                Text {
                                    visible: !previewRow.isTitle && text !== ""
                                    width: parent.width
                                    wrapMode: Text.Wrap
                                    text: previewRow.heading
                                    textFormat: Text.PlainText
                                    font.family: AppTheme.fonts.bodyMedium.family
                                    font.pixelSize: AppTheme.fonts.bodyMedium.pixelSize
                                    font.weight: Font.Medium
                                    color: AppTheme.ink
                                }
                                Text {
                                    visible: !previewRow.isTitle && text !== ""
                                    width: parent.width
                                    wrapMode: Text.Wrap
                                    text: previewRow.detail
                                    textFormat: Text.PlainText
                                    font: AppTheme.fonts.bodySmall
                                    color: AppTheme.secondaryText
                                }
                            }
                        }
                    }
                }
            }

            AppCard {
                id: skeleton
                objectName: "resumePreviewSkeleton"
                visible: !root.viewModel.hasPreview
                width: Math.min(parent.width, root.wide ? 760 : 520)
                anchors.horizontalCenter: parent.horizontalCenter
                insets: 24
                Column {
                    id: bars
                    width: parent.width
                    spacing: 10
                    Row {
                        spacing: 12
                        Rectangle {
                            width: 36
                            height: 36
                            radius: 18
                            color: AppTheme.lightFill
                            border.width: 1
                            border.color: AppTheme.border
                            AppIcon {
                                anchors.centerIn: parent
                                width: 18
                                height: 18
                                name: "description"
                                color: AppTheme.mutedText
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Resume preview will appear here")
                            font: AppTheme.fonts.bodyMedium
                            color: AppTheme.secondaryText
                        }
                    }
                    Item { width: 1; height: 6 }
                    SkeletonBar { fraction: 0.38; thickness: 18 }
                    SkeletonBar { fraction: 0.68; thickness: 8 }
                    SkeletonBar { fraction: 0.56; thickness: 8 }
                    Repeater {
                        model: [3, 4, 3]
                        delegate: Column {
                            id: skeletonSection
                            required property int modelData
                            width: bars.width
                            spacing: 8
                            topPadding: 12
                            SkeletonBar { fraction: 0.24; thickness: 12 }
                            Repeater {
                                model: skeletonSection.modelData
                                delegate: SkeletonBar {
                                    required property int index
                                    fraction: index % 2 === 0 ? 0.92 : 0.76
                                    thickness: 8
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    component SkeletonBar: Rectangle {
        property real fraction: 1
        property real thickness: 8
        width: (parent ? parent.width : 0) * fraction
        height: thickness
        radius: thickness / 2
        color: "#ECE8E2"
    }

    component ImportProgressRow: Column {
        id: progressRow
        property string label
        property bool moving: false
        property real value: 0
        property string trailingText
        property bool done: false
        property color doneColour: AppTheme.accent
        spacing: 6
        Accessible.role: Accessible.ProgressBar
        Accessible.name: label + " " + trailingText
        Item {
            width: progressRow.width
            height: rowLabel.implicitHeight
            Text {
                id: rowLabel
                text: progressRow.label
                textFormat: Text.PlainText
                font: AppTheme.fonts.bodySmall
                color: AppTheme.ink
            }
            Text {
                objectName: "progressText"
                anchors.right: parent.right
                text: progressRow.trailingText
                textFormat: Text.PlainText
                font: AppTheme.fonts.bodySmall
                color: AppTheme.secondaryText
            }
        }
        ProgressBar {
            width: progressRow.width
            indeterminate: progressRow.moving
            from: 0
            to: 1
            value: progressRow.value
            Material.accent: progressRow.done ? progressRow.doneColour : AppTheme.accent
        }
    }
}
