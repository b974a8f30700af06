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
    readonly property var info: editor.personalInfo

    objectName: "resumeView"

    function openEditor(sectionId: string) {
        if (!root.editable)
            return
        if (root.expanded) {
            const model = root.editor.openDialogEditor(sectionId)
            if (model)
                dialogHost.createObject(root, { viewModel: model }).open()
            return
        }
        root.router.push(root.editor.editorRoute(sectionId), root.editor.editorExtra(sectionId))
    }
    function scrollToSection(sectionId: string) {
        for (let i = 0; i < docSections.count; ++i) {
            const item = docSections.itemAt(i)
            if (item && item.sectionId === sectionId) {
                const target = Math.min(Math.max(0, item.y - docFlick.height * 0.05),
                                        Math.max(0, docFlick.contentHeight - docFlick.height))
                scrollAnimation.to = target
                scrollAnimation.restart()
                return
            }
        }
    }
    function iconFor(kind: string): string {
        return kind === "experience" ? "briefcase" : kind === "education" ? "school"
             : kind === "projects" ? "folder_open" : kind === "custom" ? "notes" : "person"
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

        ColumnLayout {
            width: compactScroll.availableWidth
            spacing: 12

            Item { implicitHeight: 4 }

            Repeater {
                model: root.editor.sections
                ColumnLayout {
                    id: compactSection
                    required property var modelData
                    readonly property string kind: modelData.kind
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: compactSection.modelData.title
                            font: AppTheme.font(13, 600)
                            color: AppTheme.secondaryText
                            elide: Text.ElideRight
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        ToolButton {
                            objectName: "compactEdit_" + compactSection.modelData.id
                            visible: root.editable && compactSection.kind !== "personal-info"
                            implicitWidth: 28
                            implicitHeight: 28
                            focusPolicy: Qt.StrongFocus
                            Accessible.name: qsTr("Edit") + " " + compactSection.modelData.title
                            background: Rectangle { radius: 14; color: AppTheme.lightFill }
                            contentItem: Item {
                                AppIcon { anchors.centerIn: parent; width: 14; height: 14; name: "edit"; color: AppTheme.ink }
                            }
                            onClicked: root.openEditor(compactSection.modelData.id)
                        }
                    }

                    // Contact block.
                    CompactCard {
                        visible: compactSection.kind === "personal-info"
                        objectName: "compactCard_personal-info"
                        tappable: root.editable
                        onClicked: root.openEditor("personal-info")
                        Accessible.name: qsTr("Edit") + " " + compactSection.modelData.title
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
                                    text: root.info.name
                                    font: AppTheme.font(20, 700)
                                    color: AppTheme.ink
                                    wrapMode: Text.Wrap
                                }
                                Repeater {
                                    model: [{ key: "phone", icon: "phone" }, { key: "email", icon: "mail" },
                                            { key: "other", icon: "info" }]
                                    RowLayout {
                                        required property var modelData
                                        visible: root.editor.personalInfo[modelData.key] !== ""
                                        Layout.fillWidth: true
                                        spacing: 8
                                        AppIcon { width: 14; height: 14; name: parent.modelData.icon; color: AppTheme.secondaryText }
                                        Text {
                                            Layout.fillWidth: true
                                            text: root.editor.personalInfo[parent.modelData.key]
                                            font: AppTheme.font(14)
                                            color: AppTheme.secondaryText
                                            wrapMode: Text.Wrap
                                        }
                                    }
                                }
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
                        model: compactSection.kind === "experience" ? root.editor.experiences
                             : compactSection.kind === "education" ? root.editor.educationList
                             : compactSection.kind === "projects" ? root.editor.projects : []
                        CompactCard {
                            id: entryCard
                            required property var modelData
                            required property int index
                            readonly property string heading: compactSection.kind === "experience" ? modelData.company
                                : compactSection.kind === "education" ? modelData.institution : modelData.name
                            readonly property string second: compactSection.kind === "experience" ? modelData.position
                                : compactSection.kind === "education" ? modelData.degreeProgram : ""
                            objectName: "compactCard_" + compactSection.modelData.id + "_" + index
                            tappable: root.editable
                            onClicked: root.openEditor(compactSection.modelData.id)
                            Accessible.name: heading
                            RowLayout {
                                Layout.fillWidth: true
                                Text {
                                    Layout.fillWidth: true
                                    text: entryCard.heading
                                    font: AppTheme.font(16, 700)
                                    color: AppTheme.ink
                                    wrapMode: Text.Wrap
                                }
                                Pill { text: entryCard.modelData.duration; visible: text !== "" }
                            }
                            RowLayout {
                                visible: compactSection.kind !== "projects" && (entryCard.second !== "" || entryCard.modelData.location !== "")
                                Layout.fillWidth: true
                                Text {
                                    Layout.fillWidth: true
                                    text: entryCard.second
                                    font: AppTheme.font(14, 500)
                                    color: AppTheme.secondaryText
                                    wrapMode: Text.Wrap
                                }
                                Pill { icon: "location"; text: entryCard.modelData.location; visible: text !== "" }
                            }
                            Pill {
                                visible: compactSection.kind === "projects" && text !== ""
                                text: compactSection.kind === "projects" ? entryCard.modelData.role : ""
                                accent: true
                            }
                            Text {
                                visible: compactSection.kind === "projects" && text !== ""
                                text: compactSection.kind === "projects" ? entryCard.modelData.location : ""
                                font: AppTheme.font(13)
                                color: AppTheme.secondaryText
                            }
                            Rectangle {
                                visible: compactSection.kind !== "projects" && entryCard.modelData.description !== ""
                                Layout.fillWidth: true
                                height: 1
                                color: AppTheme.border
                            }
                            Text {
                                visible: text !== ""
                                Layout.fillWidth: true
                                text: entryCard.modelData.description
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
                        objectName: "compactCard_" + compactSection.modelData.id
                        tappable: root.editable
                        onClicked: root.openEditor(compactSection.modelData.id)
                        Accessible.name: compactSection.modelData.title
                        Text {
                            Layout.fillWidth: true
                            text: compactSection.modelData.content ?? ""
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
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 24
                implicitHeight: 52
                focusPolicy: Qt.StrongFocus
                text: qsTr("Add custom section")
                Accessible.name: text
                onClicked: root.openEditor("custom-new")
                background: Canvas {
                    onPaint: {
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
            ListView {
                id: nav
                objectName: "resumeSectionNav"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight + topMargin, parent.height - 56)
                topMargin: 20
                clip: true
                spacing: 2
                model: root.editor.sections
                delegate: ItemDelegate {
                    id: navItem
                    required property var modelData
                    objectName: "nav_" + modelData.id
                    width: nav.width - 16
                    x: 8
                    padding: 10
                    Accessible.name: modelData.title
                    background: Rectangle { radius: 8; color: navItem.hovered ? AppTheme.lightFill : "transparent" }
                    contentItem: RowLayout {
                        spacing: 10
                        AppIcon { width: 16; height: 16; name: root.iconFor(navItem.modelData.kind); color: AppTheme.secondaryText }
                        Text {
                            Layout.fillWidth: true
                            text: navItem.modelData.title
                            font: AppTheme.font(14, 500)
                            color: AppTheme.ink
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    onClicked: root.scrollToSection(modelData.id)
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
            ColumnLayout {
                id: doc
                x: 32
                y: 24
                width: Math.min(780, docFlick.width - 64)
                spacing: 28
                Repeater {
                    id: docSections
                    model: root.editor.sections
                    ColumnLayout {
                        id: docSection
                        required property var modelData
                        readonly property string sectionId: modelData.id
                        readonly property string kind: modelData.kind
                        Layout.fillWidth: true
                        spacing: 12
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            AppIcon { width: 18; height: 18; name: root.iconFor(docSection.kind); color: AppTheme.accent }
                            Text {
                                Layout.fillWidth: true
                                text: docSection.modelData.title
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
                                Accessible.name: qsTr("Edit") + " " + docSection.modelData.title
                                ToolTip.visible: hovered
                                ToolTip.text: qsTr("Edit")
                                contentItem: Item {
                                    AppIcon { anchors.centerIn: parent; width: 16; height: 16; name: "edit"; color: AppTheme.secondaryText }
                                }
                                onClicked: root.openEditor(docSection.sectionId)
                            }
                        }
                        Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.border }

                        // Contact block.
                        RowLayout {
                            visible: docSection.kind === "personal-info"
                            Layout.fillWidth: true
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
                                    text: root.info.name === "" ? "-" : root.info.name
                                    font.family: AppTheme.serifFamily
                                    font.pixelSize: 30
                                    font.weight: Font.DemiBold
                                    color: AppTheme.ink
                                    wrapMode: Text.Wrap
                                }
                                Flow {
                                    Layout.fillWidth: true
                                    spacing: 8
                                    Repeater {
                                        model: [{ key: "phone", icon: "phone" }, { key: "email", icon: "mail" },
                                                { key: "other", icon: "info" }]
                                        Pill {
                                            required property var modelData
                                            icon: modelData.icon
                                            text: root.editor.personalInfo[modelData.key]
                                            visible: text !== ""
                                            maxWidth: 260
                                        }
                                    }
                                }
                            }
                        }

                        // List entries.
                        Repeater {
                            model: docSection.kind === "experience" ? root.editor.experiences
                                 : docSection.kind === "education" ? root.editor.educationList
                                 : docSection.kind === "projects" ? root.editor.projects : []
                            ColumnLayout {
                                id: docEntry
                                required property var modelData
                                required property int index
                                readonly property string heading: docSection.kind === "experience" ? modelData.company
                                    : docSection.kind === "education" ? modelData.institution : modelData.name
                                readonly property string second: docSection.kind === "experience" ? modelData.position
                                    : docSection.kind === "education" ? modelData.degreeProgram : modelData.role
                                Layout.fillWidth: true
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
                                            font: AppTheme.font(16, 700)
                                            color: AppTheme.ink
                                            wrapMode: Text.Wrap
                                        }
                                        Text {
                                            visible: text !== ""
                                            Layout.fillWidth: true
                                            text: docEntry.second
                                            font: AppTheme.font(14, 500)
                                            color: AppTheme.secondaryText
                                            wrapMode: Text.Wrap
                                        }
                                    }
                                    Pill { icon: "calendar"; text: docEntry.modelData.duration; visible: text !== ""; Layout.alignment: Qt.AlignTop }
                                    Pill { icon: "location"; text: docEntry.modelData.location; visible: text !== ""; Layout.alignment: Qt.AlignTop }
                                }
                                Text {
                                    visible: text !== ""
                                    Layout.fillWidth: true
                                    text: docEntry.modelData.description
                                    font: AppTheme.font(14)
                                    lineHeight: 1.4
                                    color: AppTheme.ink
                                    wrapMode: Text.Wrap
                                }
                                Rectangle {
                                    visible: docEntry.index < (docSection.kind === "experience" ? root.editor.experiences.length
                                        : docSection.kind === "education" ? root.editor.educationList.length
                                        : root.editor.projects.length) - 1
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
                            Layout.fillWidth: true
                            text: docSection.modelData.content ?? ""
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
