// Any text as the preview an import job streams, in pieces of a size the first byte picks.
// The reader must never fail or crash, and after every piece the preview it keeps must be
// the one a fresh parse of the text so far gives.
#include "domain/models/resume/resume_import_preview.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const ResumeImportPreviewTitles titles{QStringLiteral("E"), QStringLiteral("W"), QStringLiteral(","),
                                                  QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("S"),
                                                  QStringLiteral("U")};
    const qsizetype piece = 1 + data[0] % 64;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    ResumeImportPreviewState state = ResumeImportPreviewState::reduce(
        {}, {QStringLiteral("1-0"), ResumeImportPreview{ResumeImportPreviewKind::reset, 1, 0, std::nullopt}});
    ResumeImportPreviewReader reader;
    qint64 sequence = 0;
    for (qsizetype at = 0; at < text.size(); at += piece) {
        const ResumeImportPreviewStreamEvent delta{
            QStringLiteral("1-%1").arg(sequence + 1),
            ResumeImportPreview{ResumeImportPreviewKind::delta, 1, ++sequence, text.mid(at, piece)}};
        state = ResumeImportPreviewState::reduce(std::move(state), delta);
        if (reader.read(state, titles) != ResumeImportPreviewParser::tryParse(state.text(), titles))
            std::abort();
    }
    return 0;
}
