#include "resume_import_preview.h"

#include "utils/text_form.h"

#include <algorithm>

namespace {

bool isWhitespace(QChar c)
{
    return PartialJsonReader::isWhitespace(c);
}

// Where the closing code fence starts: from the end, whitespace, one to three backquotes
// with the line end and whitespace before them; or, without backquotes, the trailing
// whitespace. Never before `floor`.
qsizetype closingFenceStart(QStringView text, qsizetype floor)
{
    qsizetype end = text.size();
    while (end > floor && isWhitespace(text[end - 1]))
        --end;
    qsizetype start = end;
    int backquotes = 0;
    while (start > floor && backquotes < 3 && text[start - 1] == u'`') {
        --start;
        ++backquotes;
    }
    if (backquotes == 0)
        return end;
    while (start > floor && isWhitespace(text[start - 1]))
        --start;
    return start;
}

using Text = ResumeImportPreviewParser;

// Up to `limit` entries built by `make` from the list's objects in order, skipping those
// with nothing in them (every field empty); the rest of the list is not looked at.
template <typename Item, typename Make>
QList<Item> entries(const PartialJsonValue *list, Make make, int limit = Text::kMaxEntries)
{
    QList<Item> out;
    if (!list || !list->isArray())
        return out;
    for (const PartialJsonValue *element : list->elements) {
        if (!element->isObject())
            continue;
        Item item = make(element);
        if (item == Item{})
            continue;
        out.append(std::move(item));
        if (out.size() == limit)
            break;
    }
    return out;
}

template <typename T>
std::optional<QList<T>> noneWhenEmpty(QList<T> list)
{
    if (list.isEmpty())
        return std::nullopt;
    return list;
}

} // namespace

// ---- the state ------------------------------------------------------------------------

ResumeImportPreviewState ResumeImportPreviewState::reduce(ResumeImportPreviewState state,
                                                          const ResumeImportPreviewStreamEvent &event, bool *changed)
{
    const bool applied = state.apply(event);
    if (changed)
        *changed = applied;
    return state;
}

void ResumeImportPreviewState::restartText(QStringView text)
{
    m_text = text.toString();
    m_lineage = std::make_shared<TextLineage>(TextLineage{m_text.size()});
}

bool ResumeImportPreviewState::apply(const ResumeImportPreviewStreamEvent &event)
{
    const ResumeImportPreview &preview = event.preview;
    const qint64 g = preview.generation;
    const qint64 n = preview.sequence;
    const bool reset = preview.kind == ResumeImportPreviewKind::reset;
    const bool sameGeneration = m_generation && *m_generation == g;

    if (m_generation && g < *m_generation)
        return false; // an older generation
    const bool resetOfCurrent = m_needsReset && sameGeneration && reset && n == 0;
    if (sameGeneration && n <= m_sequence && !resetOfCurrent)
        return false; // repeated or late

    const bool fresh = !sameGeneration || reset;
    const bool carried = fresh ? false : m_needsReset;
    const qint64 expected = (!sameGeneration || resetOfCurrent) ? (reset ? 0 : 1) : m_sequence + 1;
    const bool gap = n != expected;

    m_generation = g;
    m_sequence = n;
    m_lastEventId = event.eventId;
    if (reset) {
        restartText({});
        m_needsReset = gap;
        return true;
    }
    const qsizetype base = fresh ? 0 : m_text.size();
    const qsizetype room = std::clamp<qsizetype>(kMaxTextLength - base, 0, kMaxTextLength);
    const QStringView delta = preview.delta ? QStringView(*preview.delta) : QStringView();
    const QStringView part = delta.left(std::min(delta.size(), room));
    if (fresh) {
        restartText(part);
    } else if (!part.isEmpty()) {
        // Only the longest text of a lineage grows in place; a copy that grows from an
        // older point starts a lineage of its own.
        if (!m_lineage || m_lineage->tipLength != m_text.size())
            m_lineage = std::make_shared<TextLineage>(TextLineage{m_text.size()});
        m_text.append(part);
        m_lineage->tipLength = m_text.size();
    }
    m_needsReset = carried || gap;
    return true;
}

bool ResumeImportPreviewState::operator==(const ResumeImportPreviewState &other) const
{
    return m_generation == other.m_generation && m_sequence == other.m_sequence && m_text == other.m_text
        && m_lastEventId == other.m_lastEventId && m_needsReset == other.m_needsReset;
}

QString ResumeImportPreviewState::toString() const
{
    // The text is the user's resume: only its length goes into the text form.
    return TextForm("ResumeImportPreviewState")
        .field("generation", m_generation).field("sequence", m_sequence)
        .field("text", QStringLiteral("<%1 units>").arg(m_text.size())).field("lastEventId", m_lastEventId)
        .field("needsReset", m_needsReset).text();
}

// ---- the parser -----------------------------------------------------------------------

QString ResumeImportPreviewParser::text(const PartialJsonValue *value, qsizetype maxLength)
{
    if (!value || !value->isString())
        return {};
    const QString &source = value->text;
    PartialJsonValue::Derived &cached = value->derived;
    if (cached.sourceLength == source.size() && cached.limit == maxLength)
        return cached.text;
    QString out;
    out.reserve(std::min(source.size(), maxLength));
    bool space = false;
    qsizetype i = 0;
    for (; i < source.size() && out.size() < maxLength; ++i) {
        const QChar c = source[i];
        if (isWhitespace(c)) {
            space = !out.isEmpty();
            continue;
        }
        if (space) {
            out.append(QLatin1Char(' '));
            space = false;
            if (out.size() == maxLength)
                break;
        }
        out.append(c);
    }
    // A cut between the halves of a surrogate pair would leave a character that cannot show.
    if (out.size() == maxLength && out.back().isHighSurrogate())
        out.chop(1);
    cached = {source.size(), maxLength, out};
    return out;
}

std::optional<Resume> ResumeImportPreviewParser::fromRoot(const PartialJsonValue *root,
                                                          const ResumeImportPreviewTitles &titles)
{
    if (!root || !root->isObject())
        return std::nullopt;

    ResumePersonalInfo info;
    if (const PartialJsonValue *contact = root->member(QStringLiteral("personal_info")); contact && contact->isObject()) {
        info.name = text(contact->member(QStringLiteral("name")), kNameLength);
        info.phone = text(contact->member(QStringLiteral("phone")), kContactLength);
        info.email = text(contact->member(QStringLiteral("email")), kContactLength);
        info.other = text(contact->member(QStringLiteral("other")), kContactLength);
    }
    // Keys as QString: looking one up by its Latin-1 text would convert it on every call.
    const auto field = [](const PartialJsonValue *object, const QString &key, qsizetype length = kFieldLength) {
        return text(object->member(key), length);
    };
    const QString company = QStringLiteral("company"), position = QStringLiteral("position"),
                  duration = QStringLiteral("duration"), location = QStringLiteral("location"),
                  description = QStringLiteral("description"), institution = QStringLiteral("institution"),
                  degreeProgram = QStringLiteral("degree_program"), name = QStringLiteral("name"),
                  role = QStringLiteral("role");

    const QList<ResumeExperienceItem> experience = entries<ResumeExperienceItem>(
        root->member(QStringLiteral("professional_experience")),
        [&](const PartialJsonValue *o) {
            return ResumeExperienceItem{field(o, company), field(o, position), field(o, duration), field(o, location),
                                        field(o, description, kDescriptionLength)};
        });
    const QList<ResumeEducationItem> education = entries<ResumeEducationItem>(
        root->member(QStringLiteral("education")),
        [&](const PartialJsonValue *o) {
            return ResumeEducationItem{field(o, institution), field(o, location), field(o, degreeProgram),
                                       field(o, duration), field(o, description, kDescriptionLength)};
        });
    const QList<ResumeProjectItem> projects = entries<ResumeProjectItem>(
        root->member(QStringLiteral("projects")),
        [&](const PartialJsonValue *o) {
            return ResumeProjectItem{field(o, name), field(o, description, kDescriptionLength), field(o, duration),
                                     field(o, role), field(o, location)};
        });

    QList<ResumeCustomSectionItem> custom;
    if (const QString summary = text(root->member(QStringLiteral("summary")), kDescriptionLength); !summary.isEmpty())
        custom.append({titles.summaryTitle, summary});
    if (const PartialJsonValue *skills = root->member(QStringLiteral("skills")); skills && skills->isArray()) {
        QStringList kept;
        for (const PartialJsonValue *skill : skills->elements) {
            const QString word = text(skill, kSkillLength);
            if (word.isEmpty())
                continue;
            kept.append(word);
            if (kept.size() == kMaxSkills)
                break;
        }
        if (!kept.isEmpty())
            custom.append({titles.skillsTitle, kept.join(titles.listSeparator)});
    }
    custom.append(entries<ResumeCustomSectionItem>(
        root->member(QStringLiteral("custom_sections")),
        [&](const PartialJsonValue *o) {
            return ResumeCustomSectionItem{field(o, QStringLiteral("section_title")),
                                           field(o, QStringLiteral("section_content"), kDescriptionLength)};
        }));

    if (info == ResumePersonalInfo{} && experience.isEmpty() && education.isEmpty() && projects.isEmpty()
        && custom.isEmpty())
        return std::nullopt;

    Resume resume;
    resume.metadata = ResumeMetadata{titles.personalInfoTitle, titles.experienceTitle, titles.educationTitle,
                                     titles.projectsTitle};
    resume.personalInfo = info;
    resume.professionalExperience = noneWhenEmpty(experience);
    resume.education = noneWhenEmpty(education);
    resume.projects = noneWhenEmpty(projects);
    resume.customSections = noneWhenEmpty(custom);
    return resume;
}

// ---- reading as the text grows ------------------------------------------------------------

// Strips the code fence around the text and hands the rest to the reader as it arrives.
// The opening fence is settled once a character after it shows; the closing one may still
// grow into content, so what could be a closing fence is held back until the text goes on.
struct ResumeImportPreviewReader::Feed {
    enum class Opening { whitespace, backquotes, json, space, root, noRoot };

    PartialJsonReader reader;
    Opening opening = Opening::whitespace;
    qsizetype scan = 0;  // how far the opening has been looked at
    qsizetype mark = 0;  // where the backquotes or the word json began
    qsizetype fed = 0;   // text before this has been read or stripped
    qsizetype seen = 0;  // the length of the text last time
    bool closingKnown = false;

    // `text` extends the text of the last call.
    void advance(QStringView text)
    {
        if (opening != Opening::root && opening != Opening::noRoot)
            findOpening(text);
        if (opening != Opening::root) {
            seen = text.size();
            return;
        }
        // Text that only adds whitespace moves no closing fence.
        bool onlyWhitespace = closingKnown;
        for (qsizetype i = seen; onlyWhitespace && i < text.size(); ++i)
            onlyWhitespace = isWhitespace(text[i]);
        if (!onlyWhitespace) {
            const qsizetype end = closingFenceStart(text, fed);
            reader.feed(text.mid(fed, end - fed));
            fed = end;
            closingKnown = true;
        }
        seen = text.size();
    }

    // Leading whitespace, then "```" with an optional "json" in any case and whitespace;
    // the text must go on with "{".
    void findOpening(QStringView text)
    {
        const qsizetype n = text.size();
        while (scan < n) {
            switch (opening) {
            case Opening::whitespace:
                if (isWhitespace(text[scan])) {
                    ++scan;
                } else if (text[scan] == u'`') {
                    mark = scan;
                    opening = Opening::backquotes;
                } else {
                    settle(text, scan);
                    return;
                }
                break;
            case Opening::backquotes:
                if (text[scan] != u'`') {
                    settle(text, mark); // not a fence: the text starts with its backquote
                    return;
                }
                if (++scan - mark == 3) {
                    mark = scan;
                    opening = Opening::json;
                }
                break;
            case Opening::json:
                if (text[scan].toLower() != QLatin1Char("json"[scan - mark])) {
                    scan = mark;
                    opening = Opening::space;
                } else if (++scan - mark == 4) {
                    opening = Opening::space;
                }
                break;
            case Opening::space:
                if (isWhitespace(text[scan])) {
                    ++scan;
                } else {
                    settle(text, scan);
                    return;
                }
                break;
            case Opening::root:
            case Opening::noRoot:
                return;
            }
        }
    }

    void settle(QStringView text, qsizetype first)
    {
        opening = text[first] == u'{' ? Opening::root : Opening::noRoot;
        fed = first;
    }

    std::optional<Resume> preview(const ResumeImportPreviewTitles &titles)
    {
        if (opening != Opening::root)
            return std::nullopt;
        std::optional<Resume> out;
        reader.withRoot([&](const PartialJsonValue *root) { out = ResumeImportPreviewParser::fromRoot(root, titles); });
        return out;
    }
};

std::optional<Resume> ResumeImportPreviewParser::tryParse(QStringView text, const ResumeImportPreviewTitles &titles)
{
    ResumeImportPreviewReader::Feed feed;
    feed.advance(text);
    return feed.preview(titles);
}

ResumeImportPreviewReader::ResumeImportPreviewReader() = default;
ResumeImportPreviewReader::~ResumeImportPreviewReader() = default;

std::optional<Resume> ResumeImportPreviewReader::read(const ResumeImportPreviewState &state,
                                                      const ResumeImportPreviewTitles &titles)
{
    const auto &lineage = state.textLineage();
    const QString &text = state.text();
    const bool readsOn = m_feed && lineage && m_lineage.lock() == lineage && text.size() >= m_seen;
    if (!readsOn) {
        m_feed = std::make_unique<Feed>();
        m_lineage = lineage;
        m_seen = -1;
    }
    if (text.size() == m_seen && m_titles == titles)
        return m_preview;
    if (text.size() != m_seen) {
        m_feed->advance(text);
        m_seen = text.size();
    }
    m_titles = titles;
    m_preview = m_feed->preview(titles);
    return m_preview;
}
