/*
 * Checks two free functions against tables of rows: ratingPromptDue decides from three values
 * whether to ask for a rating, and ratingFeedbackText turns a RatingData into one text. Each test
 * slot has a _data slot that names the columns and adds the rows; Qt Test then runs the test slot
 * once per row. No view model object is built, so the rows share no state.
 */
#include "ui/home/view_models/interview_home_view_model.h"

#include <QTest>

// The rating rules of the home: when to ask, and what the service receives.
class TstInterviewHomeViewModel : public QObject {
    Q_OBJECT
private slots:
    void ratingPrompt_data()
    {
        QTest::addColumn<bool>("rated");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("writtenTests");
        QTest::addColumn<bool>("due");
        // Either threshold alone is enough: 20 minutes or 10 written tests. 19 and 9 stay below
        // both, so the two counts are not added together. An earlier rating wins even when both
        // are reached.
        QTest::newRow("19 minutes, 9 tests") << false << 19 << 9 << false;
        QTest::newRow("20 minutes") << false << 20 << 0 << true;
        QTest::newRow("10 tests") << false << 0 << 10 << true;
        QTest::newRow("both, already rated") << true << 20 << 10 << false;
    }
    void ratingPrompt()
    {
        QFETCH(bool, rated);
        QFETCH(int, minutes);
        QFETCH(int, writtenTests);
        QFETCH(bool, due);
        QCOMPARE(ratingPromptDue(rated, minutes, writtenTests), due);
    }

    void feedbackText_data()
    {
        QTest::addColumn<int>("rating");
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("good with text") << 2 << "Nice" << "send text feedback"
                                        << "Rating: Good\n | Feedback: Nice\n | Action: send text feedback";
        // Empty feedback drops its whole line, label included, so the action follows the rating
        // directly.
        QTest::newRow("poor without text") << 0 << "" << "refuse to give text feedback"
                                           << "Rating: Poor\n | Action: refuse to give text feedback";
        QTest::newRow("average") << 1 << "" << "send text feedback" << "Rating: Average\n | Action: send text feedback";
        // Ratings 0, 1 and 2 read Poor, Average and Good. A number outside that range, such as 3
        // or -1, reads Unknown and the other lines are still written.
        QTest::newRow("out of range") << 3 << "x" << "send text feedback"
                                      << "Rating: Unknown\n | Feedback: x\n | Action: send text feedback";
        QTest::newRow("negative") << -1 << "" << "a" << "Rating: Unknown\n | Action: a";
    }
    void feedbackText()
    {
        QFETCH(int, rating);
        QFETCH(QString, feedback);
        QFETCH(QString, action);
        QFETCH(QString, text);
        QCOMPARE(ratingFeedbackText(RatingData{rating, feedback, action}), text);
    }
};

QTEST_GUILESS_MAIN(TstInterviewHomeViewModel)
#include "tst_interview_home_view_model.moc"
