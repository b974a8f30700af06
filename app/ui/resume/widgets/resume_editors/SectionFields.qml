import QtQuick
import Kestrova

// The entry fields of the three list sections, in the order the editors show them.
// Rows: key, label, icon, lines.
QtObject {
    id: root
    required property int kind

    readonly property ListModel fields: root.kind === ResumeSectionEditorViewModel.Education ? root.education
        : root.kind === ResumeSectionEditorViewModel.Projects ? root.projects : root.experience
    readonly property string icon: root.kind === ResumeSectionEditorViewModel.Education ? "school"
        : root.kind === ResumeSectionEditorViewModel.Projects ? "folder_open" : "briefcase"

    readonly property ListModel experience: ListModel {
        ListElement { key: "company"; label: qsTr("Company"); icon: "business"; lines: 1 }
        ListElement { key: "position"; label: qsTr("Job Title"); icon: "briefcase"; lines: 1 }
        ListElement { key: "duration"; label: qsTr("Date"); icon: "calendar"; lines: 1 }
        ListElement { key: "location"; label: qsTr("Location"); icon: "location"; lines: 1 }
        ListElement { key: "description"; label: qsTr("Description"); icon: "description"; lines: 5 }
    }
    readonly property ListModel education: ListModel {
        ListElement { key: "institution"; label: qsTr("School"); icon: "school"; lines: 1 }
        ListElement { key: "degreeProgram"; label: qsTr("Degree & Major"); icon: "bookmarks"; lines: 1 }
        ListElement { key: "duration"; label: qsTr("Date"); icon: "calendar"; lines: 1 }
        ListElement { key: "location"; label: qsTr("Location"); icon: "location"; lines: 1 }
        ListElement { key: "description"; label: qsTr("Description"); icon: "description"; lines: 5 }
    }
    readonly property ListModel projects: ListModel {
        ListElement { key: "name"; label: qsTr("Project Name"); icon: "folder_open"; lines: 1 }
        ListElement { key: "role"; label: qsTr("Role"); icon: "history"; lines: 1 }
        ListElement { key: "duration"; label: qsTr("Date"); icon: "calendar"; lines: 1 }
        ListElement { key: "location"; label: qsTr("Location"); icon: "location"; lines: 1 }
        ListElement { key: "description"; label: qsTr("Description"); icon: "description"; lines: 5 }
    }
}
