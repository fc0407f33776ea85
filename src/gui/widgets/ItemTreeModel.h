#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <optional>
#include <vector>

namespace zarvic::gui {

// A read-only tree of captioned entries (folders, courses, tests, documents) for the catalogue
// and library views. Entries are plain records in one array, added in one pass with no look-up
// that grows with the tree; icon, font and colour belong to the kind of an entry, so thousands
// of entries share one icon. Nothing here recurses: a chain of any depth is built, walked and
// freed in linear time.
//
// The tree is at most kMaxDepth levels deep: an entry added below that goes beside its parent,
// so a chain of folders deeper than that is listed, in its order, at the last level. (Qt's
// tree view lays out open folders recursively; a chain of many thousand open levels would
// overflow the stack.)
class ItemTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role
    {
        KindRole = Qt::UserRole + 1,
        IdRole
    };
    static constexpr int kNone = -1;
    static constexpr int kMaxDepth = 64;

    ItemTreeModel(const QString& header, QObject* parent);

    // How entries of `kind` look; kinds without a look are plain text.
    void setKindIcon(int kind, const QIcon& icon) { m_looks[kind].icon = icon; }
    void setKindFont(int kind, const QFont& font) { m_looks[kind].font = font; }
    void setKindColor(int kind, const QColor& color) { m_looks[kind].color = color; }

    // Replaces the whole tree: between beginBuild() and endBuild() the views wait.
    void beginBuild();
    // Appends an entry under `parent` (kNone: at the top), or beside `parent` when that is at
    // the last level, and returns its number. `icon`, when given, is the entry's own in place of
    // its kind's (a shared icon that outlives the model).
    int add(int parent, int kind, int id, const QString& caption, const QIcon* icon = nullptr);
    void endBuild();

    int entryCount() const { return int(m_entries.size()); }
    int kind(int entry) const { return m_entries[size_t(entry)].kind; }
    int id(int entry) const { return m_entries[size_t(entry)].id; }
    int parentOf(int entry) const { return m_entries[size_t(entry)].parent; }
    int childCount(int entry) const { return int(children(entry).size()); }
    // Number of ancestors (0 at the top, kMaxDepth - 1 at most).
    int depth(int entry) const { return m_entries[size_t(entry)].depth; }
    const QString& caption(int entry) const { return m_entries[size_t(entry)].caption; }
    // The entry after `entry` in the order the tree is shown (pre-order), or kNone.
    int nextInTreeOrder(int entry) const;
    QModelIndex indexOf(int entry) const;
    // The entry of an index of this model; kNone for an invalid one.
    int entryOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Entry
    {
        QString caption;
        int kind;
        int id;
        int parent;
        int row;
        int depth;
        const QIcon* icon;
        std::vector<int> children;
    };
    struct Look
    {
        QIcon icon;
        std::optional<QFont> font;
        QColor color;
    };
    const std::vector<int>& children(int entry) const
    {
        return entry == kNone ? m_top : m_entries[size_t(entry)].children;
    }

    QString m_header;
    std::vector<Entry> m_entries;
    std::vector<int> m_top;
    QHash<int, Look> m_looks;
};

} // namespace zarvic::gui
