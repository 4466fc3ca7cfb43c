#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A profile file as the settings and layout files use it: "[Section]" lines
// and "Key=Value" lines. Section and key names compare without regard to
// case; the order of sections and keys, unknown keys and comment lines are
// kept; values are kept as raw text. Files are written in UTF-8 through a
// temporary file and a rename. Reading takes UTF-16 (with or without its
// byte-order mark) and otherwise decides per line between UTF-8 and GB18030,
// the encoding older installations wrote. A section named twice, in any
// letter case, is one section.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const QString &path);

    // Reads the file; a missing file gives an empty document. A file that
    // exists but cannot be read also gives an empty document, and save()
    // then refuses to replace it, so the keys it holds are not lost.
    bool load(const QString &path);
    // Writes atomically; false (and the old file untouched) on failure.
    bool save() const;
    bool saveAs(const QString &path);

    QString path() const { return m_path; }
    // The file exists but could not be read (permissions, an I/O error).
    bool isUnreadable() const { return m_unread; }
    bool fileExists() const;

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // Decimal integer; missing or non-numeric text gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    // Changes the value in place, or appends the key (and the section) at the end.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    QString toText() const;
    void fromText(const QString &text);

private:
    struct Line
    {
        QString raw;     // the whole line for comments and blanks
        QString key;     // empty for comments and blanks
        QString value;
    };
    struct Section
    {
        QString name;
        QList<Line> lines;
    };

    static QString decode(QByteArray bytes);
    int sectionIndex(const QString &name) const;
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    static int findKey(const Section &section, const QString &key);

    QString m_path;
    bool m_unread = false; // m_path exists but could not be read
    QList<Line> m_preamble; // lines before the first section
    QList<Section> m_sections;
};
