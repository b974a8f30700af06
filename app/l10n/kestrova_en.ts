<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>AccountSecurityScreen</name>
    <message numerus="yes">
        <source>Resend code in %n second(s)</source>
        <translation>
            <numerusform>Resend code in %n second</numerusform>
            <numerusform>Resend code in %n seconds</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CopilotCaptionBar</name>
    <message numerus="yes">
        <source>%n line(s)</source>
        <translation>
            <numerusform>%n line</numerusform>
            <numerusform>%n lines</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CopilotQuestionListSheet</name>
    <message numerus="yes">
        <source>%n question(s)</source>
        <translation>
            <numerusform>%n question</numerusform>
            <numerusform>%n questions</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CopilotTranscriptSheet</name>
    <message numerus="yes">
        <source>%n line(s)</source>
        <translation>
            <numerusform>%n line</numerusform>
            <numerusform>%n lines</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HomeInterviewPresenter</name>
    <message numerus="yes">
        <source>%n professional term(s)</source>
        <translation>
            <numerusform>%n professional term</numerusform>
            <numerusform>%n professional terms</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>InterviewScreenViewModel</name>
    <message numerus="yes">
        <source>Please wait %n second(s) before sending again</source>
        <translation>
            <numerusform>Please wait %n second before sending again</numerusform>
            <numerusform>Please wait %n seconds before sending again</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>KnowledgeBaseUsageBar</name>
    <message numerus="yes">
        <source>%1 / %n item(s) used</source>
        <translation>
            <numerusform>%1 / %n item used</numerusform>
            <numerusform>%1 / %n items used</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>KnowledgeImportReviewWorkspace</name>
    <message numerus="yes">
        <source>%n candidate(s) extracted</source>
        <translation>
            <numerusform>%n candidate extracted</numerusform>
            <numerusform>%n candidates extracted</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LikelyQuestionsPanel</name>
    <message numerus="yes">
        <source>See the full analysis · %n question(s) in all</source>
        <translation>
            <numerusform>See the full analysis · %n question in all</numerusform>
            <numerusform>See the full analysis · %n questions in all</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LoginScreen</name>
    <message numerus="yes">
        <source>Resend code in %n second(s)</source>
        <translation>
            <numerusform>Resend code in %n second</numerusform>
            <numerusform>Resend code in %n seconds</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MaterialsHubViewModel</name>
    <message numerus="yes">
        <source>All %n resume(s)</source>
        <translation>
            <numerusform>All %n resume</numerusform>
            <numerusform>All %n resumes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MaterialsJdAttemptsViewModel</name>
    <message numerus="yes">
        <source>All %n job(s)</source>
        <translation>
            <numerusform>All %n job</numerusform>
            <numerusform>All %n jobs</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MaterialsKnowledgeBaseCardModel</name>
    <message numerus="yes">
        <source>All %n item(s)</source>
        <translation>
            <numerusform>All %n item</numerusform>
            <numerusform>All %n items</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PurchaseViewModel</name>
    <message numerus="yes">
        <source>About %n interview(s), enough to apply widely</source>
        <translation>
            <numerusform>About %n interview, enough to apply widely</numerusform>
            <numerusform>About %n interviews, enough to apply widely</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>About %n interview(s), try one or two companies first</source>
        <translation>
            <numerusform>About %n interview, try one or two companies first</numerusform>
            <numerusform>About %n interviews, try one or two companies first</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>About %n interview(s), enough for a full job search</source>
        <translation>
            <numerusform>About %n interview, enough for a full job search</numerusform>
            <numerusform>About %n interviews, enough for a full job search</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SmsCodeLoginForm</name>
    <message numerus="yes">
        <source>Resend code in %n second(s)</source>
        <translation>
            <numerusform>Resend code in %n second</numerusform>
            <numerusform>Resend code in %n seconds</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>WriteMyAnswerViewModel</name>
    <message numerus="yes">
        <source>Knowledge base: %1 / %n item(s) used</source>
        <translation>
            <numerusform>Knowledge base: %1 / %n item used</numerusform>
            <numerusform>Knowledge base: %1 / %n items used</numerusform>
        </translation>
    </message>
</context>
</TS>
