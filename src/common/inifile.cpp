#include "common/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

IniFile::IniFile(const QString &path)
{
    load(path);
}

bool IniFile::load(const QString &path)
{
    m_path = path;
    m_unread = false;
    m_preamble.clear();
    m_sections.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_unread = QFileInfo::exists(path);
        return false;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_unread = true;
        return false;
    }
    fromText(decode(bytes));
    return true;
}

QString IniFile::decode(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // UTF-16, as some editors save: by its byte-order mark, or without one by
    // the zero bytes of the ASCII characters a settings file starts with.
    const bool le = bytes.startsWith("\xFF\xFE") || (bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0);
    const bool be = bytes.startsWith("\xFE\xFF") || (bytes.size() >= 2 && bytes[0] == 0 && bytes[1] != 0);
    if (le || be) {
        QStringDecoder utf16(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        QString text = utf16.decode(bytes);
        if (text.startsWith(QChar::ByteOrderMark))
            text.remove(0, 1);
        return text;
    }
    // Decided line by line: an older installation wrote GB18030, and a file
    // edited since may hold both. A line that is valid UTF-8 is UTF-8.
    QString text;
    text.reserve(bytes.size());
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArrayView line(bytes.constData() + start, end - start);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = utf8.decode(line);
        if (utf8.hasError()) {
            QStringDecoder legacy("GB18030");
            decoded = legacy.isValid() ? legacy.decode(line) : QString::fromLatin1(line);
        }
        text += decoded;
        start = end;
    }
    return text;
}

void IniFile::fromText(const QString &text)
{
    m_preamble.clear();
    m_sections.clear();
    int current = -1;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        if (i == lines.size() - 1 && raw.isEmpty())
            break; // the newline that ends the file
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            // A section named again (in any letter case) continues the first
            // one: a lookup would never reach the keys of the second.
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            current = sectionIndex(name);
            if (current < 0) {
                m_sections.append({name, {}});
                current = int(m_sections.size()) - 1;
            }
            continue;
        }
        Line line;
        line.raw = raw;
        const int eq = raw.indexOf(u'=');
        if (eq > 0 && !trimmed.startsWith(u';') && !trimmed.startsWith(u'#')) {
            line.key = raw.left(eq).trimmed();
            line.value = raw.mid(eq + 1).trimmed();
        }
        if (current < 0)
            m_preamble.append(line);
        else
            m_sections[current].lines.append(line);
    }
}

QString IniFile::toText() const
{
    QString out;
    auto writeLines = [&out](const QList<Line> &lines) {
        for (const Line &l : lines)
            out += (l.key.isEmpty() ? l.raw : l.key + u'=' + l.value) + u'\n';
    };
    writeLines(m_preamble);
    for (const Section &s : m_sections) {
        out += u'[' + s.name + QStringLiteral("]\n");
        writeLines(s.lines);
    }
    return out;
}

bool IniFile::save() const
{
    // Writing what little was read over a file that could not be read would
    // throw away every key it holds.
    if (m_path.isEmpty() || m_unread)
        return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(toText().toUtf8());
    return file.commit();
}

bool IniFile::saveAs(const QString &path)
{
    if (path != m_path)
        m_unread = false; // an explicit new target
    m_path = path;
    return save();
}

bool IniFile::fileExists() const
{
    return !m_path.isEmpty() && QFileInfo(m_path).isFile();
}

int IniFile::sectionIndex(const QString &name) const
{
    for (int i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    const int i = sectionIndex(name);
    return i < 0 ? nullptr : &m_sections[i];
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    return const_cast<IniFile *>(this)->findSection(name);
}

int IniFile::findKey(const Section &section, const QString &key)
{
    for (int i = 0; i < section.lines.size(); ++i)
        if (!section.lines[i].key.isEmpty() && section.lines[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s && findKey(*s, key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names << s.name;
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section))
        for (const Line &l : s->lines)
            if (!l.key.isEmpty())
                names << l.key;
    return names;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Section *s = findSection(section);
    if (!s)
        return defaultValue;
    const int i = findKey(*s, key);
    return i < 0 ? defaultValue : s->lines[i].value;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString text = readString(section, key).trimmed();
    bool ok = false;
    int value = text.toInt(&ok, 10);
    if (!ok && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        m_sections.append({section, {}});
        s = &m_sections.last();
    }
    // Line breaks would split the entry; keep values on one line.
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    const int i = findKey(*s, key);
    if (i >= 0) {
        s->lines[i].value = clean;
        return;
    }
    // New keys go after the section's last entry, before trailing blank lines.
    int at = s->lines.size();
    while (at > 0 && s->lines[at - 1].key.isEmpty() && s->lines[at - 1].raw.trimmed().isEmpty())
        --at;
    s->lines.insert(at, Line{QString(), key, clean});
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeInteger(section, key, value ? 1 : 0);
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    if (Section *s = findSection(section)) {
        const int i = findKey(*s, key);
        if (i >= 0)
            s->lines.removeAt(i);
    }
}

void IniFile::eraseSection(const QString &section)
{
    for (int i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            m_sections.removeAt(i);
            return;
        }
}
