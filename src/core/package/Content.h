#pragma once

#include "core/archive/ZipArchive.h"
#include "core/model/IdList.h"
#include "core/model/LiveTree.h"
#include "core/package/Config.h"
#include "core/package/ContentTypes.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

namespace zarvic::core {

// What a load reports for authors: every reference dropped or re-homed, every field that does
// not decipher, every archive entry not extracted. `record` names the index record.
using LoadReport = std::function<void(const QString& record, const QString& problem)>;

struct LoadOptions
{
    // Called for each problem found; may be empty.
    LoadReport report;
    // Go on past a field that does not decipher (it stays empty) instead of ending the load.
    bool tolerant = false;
};

// Opens a deciphered document file in its viewer. Installed by the player; without one,
// openDoc only writes the file.
using DocumentOpener =
    std::function<void(const QString& file, const QString& fileType, const QString& bookmark)>;

// The loaded content: five trees, the examination settings, the descriptor and the open
// package. Filled once by open; read-only afterwards except for the act items' ARTICLE values
// and document descriptions that later queries rewrite.
class Content
{
public:
    Content();
    ~Content();
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;

    // Loads a package; `length` >= 0 reads a package embedded at `offset` inside the file.
    // Throws ZarvicError with the system's message when the file is not a ZIP archive, the
    // index is not well-formed or (unless tolerant) a field does not decipher; what was built
    // until then remains. Writes only below imagesDir, and nothing at all when the images
    // would take more than ProgramSettings::extractLimit() or the free disk space.
    void open(const QString& fileName, const LoadOptions& options = {}, qint64 offset = 0,
              qint64 length = -1);

    // --- queries (the returned trees belong to the caller) ---
    bool isCourseContent() const;
    bool isTestContent() const;
    bool isDocContent() const;
    std::unique_ptr<LiveTree> getTraining() const;
    std::unique_ptr<LiveTree> getTesting() const;
    std::unique_ptr<LiveTree> getCatalogue() const;
    std::unique_ptr<LiveTree> getCourse(int id) const;
    std::unique_ptr<LiveTree> getTest(int id) const;
    // The document node of docs, or null. Owned by this object.
    LiveTreeNode* getDoc(int id) const;
    std::unique_ptr<LiveTree> getProps(const IdList& list);
    std::unique_ptr<LiveTree> getAdvice(const IdList& errors);
    // The question node (top level of questions) with this id, or null.
    LiveTreeNode* findQuestion(int id) const;
    // The act item of DCT with this id (first in pre-order), or null.
    LiveTreeNode* findAct(int id) const;

    // --- documents ---
    // Extracts and deciphers document `docId` into a new file of the temporary folder named
    // after its FILETYPE and returns the file name; empty when there is no such document or no
    // blob for it. The blob is deciphered as it is read from the package: the document is the
    // only file written. Throws ZarvicError on extraction or deciphering errors, and when the
    // document would exceed ProgramSettings::extractLimit(); no file is left behind then.
    // Throws ZarvicError, writing nothing, when the FILETYPE is not a document type
    // (DocumentTypes): a package cannot have a program or script written out under its name.
    QString extractDoc(int docId);
    // Whether the package holds the file of document `docId` (an index may list documents
    // whose files were left out).
    bool hasDocFile(int docId) const;
    // extractDoc, then hands the file to the installed opener with `bookMark`.
    void openDoc(int docId, const QString& bookMark);
    void setDocumentOpener(DocumentOpener opener) { m_opener = std::move(opener); }

    // The package file given to open, and where the package lies inside it (length -1: to the
    // end), so that another reader (the search index's worker) can open it on its own.
    const QString& packageFile() const { return m_packageFile; }
    qint64 packageOffset() const { return m_packageOffset; }
    qint64 packageLength() const { return m_packageLength; }

    // The archive member name of a document's blob: "./Blob/" + 8 upper-case hex digits + ".blb".
    static QString blobName(int docId);

    std::unique_ptr<ZipArchive> unpacker;
    LiveTree courses;
    LiveTree tests;
    LiveTree DCT;
    LiveTree questions;
    LiveTree docs;
    ExamType examMethod = etNone;
    TrainingConditions trainingConditions;
    TestingConditions testingConditions;
    QString imagesDir;
    Scale scale;
    Config config;

private:
    friend class IndexReader;
    // The archive entry of document `docId`'s file; -1 when there is none.
    int docEntry(int docId) const;
    void extractImage(int index, const QString& entryName, const LoadOptions& options);
    void buildLookups();

    QHash<int, LiveTreeNode*> m_questionById;
    QHash<int, LiveTreeNode*> m_actById;
    QHash<int, LiveTreeNode*> m_docById;
    QHash<int, LiveTreeNode*> m_courseById;
    QHash<int, LiveTreeNode*> m_testById;
    DocumentOpener m_opener;
    QString m_packageFile;
    qint64 m_packageOffset = 0;
    qint64 m_packageLength = -1;
};

// The program's content, created at start; null until then.
extern Content* g_content;

// A grade for a whole-number score on `scale`.
GradeType gradeOf(int rate, const Scale& scale);
// The grade's Russian name; "Неизвестная оценка %d" for an unknown number.
QString gradeName(int grade);
// The grade's display colour as 0xRRGGBB.
unsigned gradeColor(int grade);
// The name a document record is shown by: its full name (FULLNAME), or its short name (NAME)
// when the full name is empty.
QString docTitle(const DataBinding& data);
// The description of a document record: its title (docTitle) in quotes, AUTHOR and ISSUER (those
// not empty and not "-") joined with ", ". The record stays as it is.
QString describeDoc(const DataBinding& data);

} // namespace zarvic::core
