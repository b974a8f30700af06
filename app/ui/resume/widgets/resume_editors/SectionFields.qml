import QtQuick
import Kestrova

// The entry fields of the three list sections, in the order the editors show them.
QtObject {
    id: root
    required property int kind

    readonly property var fields: {
        const date = { key: "duration", label: qsTr("Date"), icon: "calendar", lines: 1 }
        const place = { key: "location", label: qsTr("Location"), icon: "location", lines: 1 }
        const about = { key: "description", label: qsTr("Description"), icon: "description", lines: 5 }
        if (root.kind === ResumeSectionEditorViewModel.Education)
            return [{ key: "institution", label: qsTr("School"), icon: "school", lines: 1 },
                    { key: "degreeProgram", label: qsTr("Degree & Major"), icon: "bookmarks", lines: 1 },
                    date, place, about]
        if (root.kind === ResumeSectionEditorViewModel.Projects)
            return [{ key: "name", label: qsTr("Project Name"), icon: "folder_open", lines: 1 },
                    { key: "role", label: qsTr("Role"), icon: "history", lines: 1 },
                    date, place, about]
        return [{ key: "company", label: qsTr("Company"), icon: "business", lines: 1 },
                { key: "position", label: qsTr("Job Title"), icon: "briefcase", lines: 1 },
                date, place, about]
    }
    readonly property string icon: root.kind === ResumeSectionEditorViewModel.Education ? "school"
        : root.kind === ResumeSectionEditorViewModel.Projects ? "folder_open" : "briefcase"
}
