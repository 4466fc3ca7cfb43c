#pragma once

#include <QSqlDatabase>
#include <QString>

#include "data/company.h"
#include "data/programvars.h"

// What the settings window reads and writes: the own company's row of
// ZlCompany, the display precision (section FloatSet) and the operator's
// settings (section SysSet) of SysSet.ini in vars().AppPath.
namespace SysSetStore {

using CompanyInfo = ::CompanyInfo;

inline const QString CompanyNameMissing =
    QStringLiteral("企业名称不能为空，这里将作为所有报表的标题信息打印。");

// The trimmed texts of the company row (the first one by ID); an empty
// table gives empty texts. Throws DbError.
CompanyInfo loadCompany(const QSqlDatabase &db);
// Writes the trimmed texts into the company row, or inserts it when the
// table is empty, in one transaction; then the program-wide company
// variables take the new values. Throws DbError (variables unchanged).
// The caller has checked that the name is not empty.
void saveCompany(const QSqlDatabase &db, const CompanyInfo &info);

struct FloatPlaces
{
    int price = 2;
    int count = 2;
    int money = 2;
};
constexpr int MaxPlaces = 8;

// The decimal places of the three masks, read with the same defaults as at
// start-up, limited to 0..8.
FloatPlaces loadFloatPlaces();
// Writes the three masks and sets PriceSet, CountSet and MoneySet.
bool saveFloatPlaces(const FloatPlaces &places, QString *error);

constexpr int MinFontSize = 8;
constexpr int MaxFontSize = 22;
// A typed font size: anything that is not a whole number from 8 to 22 gives 8.
int fontSizeFromText(const QString &text);

// The operator's settings of section SysSet as the page shows them. The
// integers are the stored values (non-zero ticks a box); IME is the stored
// text, trimmed.
ProgramVars loadUserSettings();
// Writes the operator's settings (font size limited as above, texts trimmed)
// and sets the variables of the same names.
bool saveUserSettings(const ProgramVars &values, QString *error);

// The folder of the exit backup when none is set.
QString defaultBackupFolder();

} // namespace SysSetStore
