import QtQuick
import Kestrova

// The create form in a dialog (wide windows). It closes itself once a generation it watched
// ends ready; a material action closes it with "resumes" or "jdAnalysis".
AdaptiveAppDialog {
    id: root
    required property MockInterviewWorkbenchViewModel workbench
    title: qsTr("Generate interview plan")
    icon: "forum"
    maxWidth: 580
    maxHeight: 760
    showActions: false

    function closeIfStillReady(planId: real): void {
        if (root.opened && root.workbench.generationStage === MockInterviewWorkbenchViewModel.Ready
                && root.workbench.readyPlanId === planId)
            root.closeWith(undefined)
    }

    MockInterviewCreatePage {
        id: watch
        workbench: root.workbench
        onCloseDue: (planId) => root.closeIfStillReady(planId)
    }

    MockInterviewCreateForm {
        objectName: "mock-interview-create-dialog"
        width: parent.width
        workbench: root.workbench
        showHeader: false
        onOpenResumes: root.closeWith("resumes")
        onOpenJdAnalysis: root.closeWith("jdAnalysis")
    }
}
