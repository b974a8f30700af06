pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// One resume, section by section: a single column of cards (compact; sections open their
// editor pages) or a document with a section column at the left (expanded; sections open
// their editor dialogs). Every applied edit goes to the editor object, which hands it on.
Item {
    id: root
    required property ResumeDocumentEditor editor
    required property AppRouter router
    property bool expanded: false
    readonly property bool editable: editor.editable

    objectName: "resumeView"

    function openEditor(sectionId: string) {
        if (!root.editable)
            return
        if (root.expanded)
            root.openDialog(root.editor.openDialogEditor(sectionId))
        else
            root.router.push(root.editor.editorRoute(sectionId), root.editor.editorExtra(sectionId))
    }
    function openDialog(model: ResumeSectionEditorViewModel) {
        if (model)
            (dialogHost.createObject(root, { viewModel: model }) as ExpandedSectionEditor).open()
    }
    function scrollToSection(sectionId: string) {
        for (var i = 0; i < docSections.count; ++i) {
            var item = docSections.itemAt(i)
            if (item && item.objectName === "docSection_" + sectionId) {
                scrollAnimation.to = Math.min(Math.max(0, item.y - docFlick.height * 0.05),
                                              Math.max(0, docFlick.contentHeight - docFlick.height))
                scrollAnimation.restart()
                return
            }
        }
    }
    // The entries of a list section; none for the other kinds.
    function entriesOf(kind: string): RowListModel {
        return kind === "experience" ? root.editor.experiences : kind === "education" ? root.editor.educationList
             : kind === "projects" ? root.editor.projects : null
    }
    function iconFor(kind: string): string {
        return kind === "experience" ? "briefcase" : kind === "education" ? "school"
             : kind === "projects" ? "folder_open" : kind === "custom" ? "notes" : "person"
    }

    // A line of the compact contact block; hidden when empty.
    component ContactLine: RowLayout {
        id: line
        property string icon
        property string text
        visible: text !== ""
        Layout.fillWidth: true
        spacing: 8
        AppIcon { width: 14; height: 14; name: line.icon; color: AppTheme.secondaryText }
        Text {
            Layout.fillWidth: true
            text: line.text
            textFormat: Text.PlainText
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    Component {
        id: dialogHost
        ExpandedSectionEditor {
            parent: Overlay.overlay
            onClosed: destroy()
        }
    }

    // ---- compact ------------------------------------------------------------------------
    ScrollView {
        id: compactScroll
        objectName: "resumeCompact"
        visible: !root.expanded
        anchors.fill: parent
        contentWidth: availableWidth

        // Positioners, not layouts, hold the sections: every edit rebuilds the repeated
        // cards, and a layout can still hold a destroyed card when a width change
        // re-enters it in the same pass.
        Column {
            id: compactColumn
            width: compactScroll.availableWidth
            spacing: 12

            Item { width: 1; height: 4 }

            Repeater {
                model: root.editor.sections
                Column {
                    id: compactSection
                    required property string sectionId
                    required property string title
                    required property string kind
                    required property string content
                    x: 16
                    width: compactColumn.width - 32
                    spacing: 8

                    RowLayout {
                        width: compactSection.width
                        Text {
                            Layout.fillWidth: true
                            text: compactSection.title
                            textFormat: Text.PlainText
                            font: AppTheme.font(13, 600)
                            color: AppTheme.secondaryText
                            elide: Text.ElideRight
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        ToolButton {
                            objectName: "compactEdit_" + compactSection.sectionId
                            visible: root.editable && compactSection.kind !== "personal-info"
                            implicitWidth: 28
                            implicitHeight: 28
                            focusPolicy: Qt.StrongFocus
                            Accessible.name: qsTr("Edit") + " " + compactSection.title
                            background: Rectangle { radius: 14; color: AppTheme.lightFill }
                            contentItem: Item {
                                AppIcon { anchors.centerIn: parent; width: 14; height: 14; name: "edit"; color: AppTheme.ink }
                            }
                            onClicked: root.openEditor(compactSection.sectionId)
                        }
                    }

                    // Contact block.
                    CompactCard {
                        visible: compactSection.kind === "personal-info"
                        width: compactSection.width
                        objectName: "compactCard_personal-info"
                        tappable: root.editable
                        onClicked: root.openEditor("personal-info")
                        Accessible.name: qsTr("Edit") + " " + compactSection.title
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 14
                            ResumeAvatar {
                                editor: root.editor
                                Layout.preferredWidth: 80
                                Layout.preferredHeight: 80
                                Layout.alignment: Qt.AlignTop
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                Text {
                                    objectName: "compactName"
                                    Layout.fillWidth: true
                                    text: root.editor.personName
                                    textFormat: Text.PlainText
                                    font: AppTheme.font(20, 700)
                                    color: AppTheme.ink
                                    wrapMode: Text.Wrap
                                }
                                ContactLine { icon: "phone"; text: root.editor.phone }
                                ContactLine { icon: "mail"; text: root.editor.email }
                                ContactLine { icon: "info"; text: root.editor.other }
                            }
                            AppIcon {
                                visible: root.editable
                                Layout.alignment: Qt.AlignTop
                                width: 16
                                height: 16
                                name: "edit"
                                color: AppTheme.mutedText
                            }
                        }
                    }

                    // List entries.
                    Repeater {
                        model: root.entriesOf(compactSection.kind)
                        CompactCard {
                            id: entryCard
                            required property int index
                            required property string heading
                            required property string subheading
                            required property string duration
                            required property string location
                            required property string description
                            readonly property string second: compactSection.kind === "projects" ? "" : subheading
                            objectName: "compactCard_" + compactSection.sectionId + "_" + index
                            width: compactSection.width
                            tappable: root.editable
                            onClicked: root.openEditor(compactSection.sectionId)
                            Accessible.name: heading
                            RowLayout {
                                Layout.fillWidth: true
                                Text {
                                    Layout.fillWidth: true
                                    text: entryCard.heading
                                    textFormat: Text.PlainText
                                    font: AppTheme.font(16, 700)
                                    color: AppTheme.ink
                                    wrapMode: Text.Wrap
                                }
                                Pill { text: entryCard.duration; visible: text !== "" }
                            }
                            RowLayout {
                                visible: compactSection.kind !== "projects" && (entryCard.second !== "" || entryCard.location !== "")
                                Layout.fillWidth: true
                                Text {
                                    Layout.fillWidth: true
                                    text: entryCard.second
                                    textFormat: Text.PlainText
                                    font: AppTheme.font(14, 500)
                                    color: AppTheme.secondaryText
                                    wrapMode: Text.Wrap
                                }
                                Pill { icon: "location"; text: entryCard.location; visible: text !== "" }
                            }
                            Pill {
                                visible: compactSection.kind === "projects" && text !== ""
                                text: compactSection.kind === "projects" ? entryCard.subheading : ""
                                accent: true
                            }
                            Text {
                                visible: compactSection.kind === "projects" && text !== ""
                                text: compactSection.kind === "projects" ? entryCard.location : ""
                                textFormat: Text.PlainText
                                font: AppTheme.font(13)
                                color: AppTheme.secondaryText
                            }
                            Rectangle {
                                visible: compactSection.kind !== "projects" && entryCard.description !== ""
                                Layout.fillWidth: true
                                height: 1
                                color: AppTheme.border
                            }
                            Text {
                                visible: text !== ""
                                Layout.fillWidth: true
                                text: entryCard.description
                                textFormat: Text.PlainText
                                font: AppTheme.font(14)
                                lineHeight: 1.35
                                color: AppTheme.ink
                                wrapMode: Text.Wrap
                            }
                        }
                    }

                    // A custom section.
                    CompactCard {
                        visible: compactSection.kind === "custom"
                        width: compactSection.width
                        objectName: "compactCard_" + compactSection.sectionId
                        tappable: root.editable
                        onClicked: root.openEditor(compactSection.sectionId)
                        Accessible.name: compactSection.title
                        Text {
                            Layout.fillWidth: true
                            text: compactSection.content
                            textFormat: Text.PlainText
                            font: AppTheme.font(14)
                            lineHeight: 1.35
                            color: AppTheme.ink
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            AbstractButton {
                id: addCustom
                objectName: "addCustomSection"
                visible: root.editable
                x: 16
                width: compactColumn.width - 32
                implicitHeight: 52
                focusPolicy: Qt.StrongFocus
                text: qsTr("Add custom section")
                Accessible.name: text
                onClicked: root.openEditor("custom-new")
                background: Canvas {
                    // The canvas's drawing context is untyped JavaScript.
                    onPaint: { // qmllint disable compiler
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.setLineDash([5, 4])
                        ctx.strokeStyle = AppTheme.strongBorder
                        ctx.lineWidth = 1.5
                        ctx.beginPath()
                        ctx.roundedRect(1, 1, width - 2, height - 2, 12, 12)
                        ctx.stroke()
                    }
                    onWidthChanged: requestPaint()
                }
                contentItem: Row {
                    spacing: 8
                    anchors.centerIn: parent
                    AppIcon { width: 18; height: 18; name: "add_circle"; color: AppTheme.secondaryText; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: addCustom.text; font: AppTheme.font(15, 600); color: AppTheme.secondaryText; anchors.verticalCenter: parent.verticalCenter }
                }
            }
            // The add button's bottom margin.
            Item { visible: addCustom.visible; width: 1; height: 12 }
        }
    }

    // ---- expanded -----------------------------------------------------------------------
    RowLayout {
        objectName: "resumeExpanded"
        visible: root.expanded
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 214
            Layout.maximumWidth: 214
            Layout.fillHeight: true
            spacing: 0
            // A column of every section, not a ListView: a view makes only the rows its height
            // shows, and its height here comes from the rows it made, so it can stay empty.
            Flickable {
                id: nav
                objectName: "resumeSectionNav"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, Math.max(0, parent.height - 56))
                contentWidth: width
                contentHeight: navColumn.implicitHeight + 20
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar {}
                Column {
                    id: navColumn
                    y: 20
                    width: nav.width
                    spacing: 2
                    Repeater {
                        model: root.editor.sections
                        delegate: ItemDelegate {
                            id: navItem
                            required property string sectionId
                            required property string title
                            required property string kind
                            objectName: "nav_" + sectionId
                            width: navColumn.width - 16
                            x: 8
                            padding: 10
                            Accessible.name: title
                            background: Rectangle { radius: 8; color: navItem.hovered ? AppTheme.lightFill : "transparent" }
                            contentItem: RowLayout {
                                spacing: 10
                                AppIcon { width: 16; height: 16; name: root.iconFor(navItem.kind); color: AppTheme.secondaryText }
                                Text {
                                    Layout.fillWidth: true
                                    text: navItem.title
                                    textFormat: Text.PlainText
                                    font: AppTheme.font(14, 500)
                                    color: AppTheme.ink
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                            }
                            onClicked: root.scrollToSection(navItem.sectionId)
                        }
                    }
                }
            }
            ItemDelegate {
                id: navAdd
                objectName: "navAddCustomSection"
                visible: root.editable
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.topMargin: 8
                padding: 10
                text: qsTr("Add custom section")
                Accessible.name: text
                background: Rectangle { radius: 8; color: navAdd.hovered ? AppTheme.lightFill : "transparent" }
                contentItem: RowLayout {
                    spacing: 10
                    AppIcon { width: 16; height: 16; name: "add_circle"; color: AppTheme.accent }
                    Text { Layout.fillWidth: true; text: navAdd.text; font: AppTheme.font(14, 600); color: AppTheme.accent; elide: Text.ElideRight }
                }
                onClicked: root.openEditor("custom-new")
            }
            Item { Layout.fillHeight: true }
        }
        Rectangle { Layout.fillHeight: true; width: 1; color: AppTheme.border }

        Flickable {
            id: docFlick
            objectName: "resumeDocument"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: doc.implicitHeight + 48
            ScrollBar.vertical: ScrollBar {}
            NumberAnimation {
                id: scrollAnimation
                target: docFlick
                property: "contentY"
                duration: 200
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1]
            }
            // Positioners for the same reason as the compact column.
            Column {
                id: doc
                x: 32
                y: 24
                width: Math.min(780, docFlick.width - 64)
                spacing: 28
                Repeater {
                    id: docSections
                    model: root.editor.sections
                    Column {
                        id: docSection
                        required property string sectionId
                        required property string title
                        required property string kind
                        required property string content
                        objectName: "docSection_" + sectionId
                        width: doc.width
                        spacing: 12
                        RowLayout {
                            width: docSection.width
                            spacing: 10
                            AppIcon { width: 18; height: 18; name: root.iconFor(docSection.kind); color: AppTheme.accent }
                            Text {
                                Layout.fillWidth: true
                                text: docSection.title
                                textFormat: Text.PlainText
                                font: AppTheme.font(18, 700)
                                color: AppTheme.ink
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                Accessible.role: Accessible.Heading
                                Accessible.name: text
                            }
                            ToolButton {
                                objectName: "expandedEdit_" + docSection.sectionId
                                visible: root.editable
                                implicitWidth: 32
                                implicitHeight: 32
                                focusPolicy: Qt.StrongFocus
                                Accessible.name: qsTr("Edit") + " " + docSection.title
                                AppToolTip { text: qsTr("Edit") }
                                contentItem: Item {
                                    AppIcon { anchors.centerIn: parent; width: 16; height: 16; name: "edit"; color: AppTheme.secondaryText }
                                }
                                onClicked: root.openEditor(docSection.sectionId)
                            }
                        }
                        Rectangle { width: docSection.width; height: 1; color: AppTheme.border }

                        // Contact block.
                        RowLayout {
                            visible: docSection.kind === "personal-info"
                            width: docSection.width
                            spacing: 18
                            ResumeAvatar {
                                editor: root.editor
                                Layout.preferredWidth: 64
                                Layout.preferredHeight: 64
                                Layout.alignment: Qt.AlignTop
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 10
                                Text {
                                    objectName: "expandedName"
                                    Layout.fillWidth: true
                                    text: root.editor.personName === "" ? "-" : root.editor.personName
                                    textFormat: Text.PlainText
                                    font.family: AppTheme.serifFamily
                                    font.pixelSize: AppTheme.font(30).pixelSize
                                    font.weight: Font.DemiBold
                                    color: AppTheme.ink
                                    wrapMode: Text.Wrap
                                }
                                Flow {
                                    Layout.fillWidth: true
                                    spacing: 8
                                    Pill { icon: "phone"; text: root.editor.phone; visible: text !== ""; maxWidth: 260 }
                                    Pill { icon: "mail"; text: root.editor.email; visible: text !== ""; maxWidth: 260 }
                                    Pill { icon: "info"; text: root.editor.other; visible: text !== ""; maxWidth: 260 }
                                }
                            }
                        }

                        // List entries.
                        Repeater {
                            id: docEntries
                            model: root.entriesOf(docSection.kind)
                            ColumnLayout {
                                id: docEntry
                                required property int index
                                required property string heading
                                required property string subheading
                                required property string duration
                                required property string location
                                required property string description
                                width: docSection.width
                                spacing: 8
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 12
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        Text {
                                            Layout.fillWidth: true
                                            text: docEntry.heading === "" ? "-" : docEntry.heading
                                            textFormat: Text.PlainText
                                            font: AppTheme.font(16, 700)
                                            color: AppTheme.ink
                                            wrapMode: Text.Wrap
                                        }
                                        Text {
                                            visible: text !== ""
                                            Layout.fillWidth: true
                                            text: docEntry.subheading
                                            textFormat: Text.PlainText
                                            font: AppTheme.font(14, 500)
                                            color: AppTheme.secondaryText
                                            wrapMode: Text.Wrap
                                        }
                                    }
                                    Pill { icon: "calendar"; text: docEntry.duration; visible: text !== ""; Layout.alignment: Qt.AlignTop }
                                    Pill { icon: "location"; text: docEntry.location; visible: text !== ""; Layout.alignment: Qt.AlignTop }
                                }
                                Text {
                                    visible: text !== ""
                                    Layout.fillWidth: true
                                    text: docEntry.description
                                    textFormat: Text.PlainText
                                    font: AppTheme.font(14)
                                    lineHeight: 1.4
                                    color: AppTheme.ink
                                    wrapMode: Text.Wrap
                                }
                                Rectangle {
                                    visible: docEntry.index < docEntries.count - 1
                                    Layout.fillWidth: true
                                    Layout.topMargin: 6
                                    height: 1
                                    color: AppTheme.border
                                }
                            }
                        }

                        // A custom section.
                        Text {
                            visible: docSection.kind === "custom"
                            width: docSection.width
                            text: docSection.content
                            textFormat: Text.PlainText
                            font: AppTheme.font(14)
                            lineHeight: 1.4
                            color: AppTheme.ink
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }
}
