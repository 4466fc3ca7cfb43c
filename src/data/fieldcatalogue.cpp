/*
 * Answers questions about database fields from two fixed tables: one holds the type and width of
 * stored columns, the other the display kind of fields and query aliases. find() scans the first,
 * and width() and fits() build on it; displayKind() uses a hash built from the second, and
 * displayMask() and shownValue() decide by its answer. Both lookups ignore case. An unknown name
 * is no error: its width is 0, so a text of any length fits, and it displays as plain text. The
 * checks for U+0000 and the reading of flag values use neither table.
 */
#include "data/fieldcatalogue.h"

#include <iterator>

#include <QHash>
#include <QList>

#include "data/programvars.h"

namespace {

// Kept in step with sql/*/schema.sql; a test compares the two.
const FieldInfo Fields[] = {
    {"ZlSpInfo", "SpCode", FieldKind::Text, 50},
    {"ZlSpInfo", "SpName", FieldKind::Text, 50},
    {"ZlSpInfo", "SpPinPai", FieldKind::Text, 50},
    {"ZlSpInfo", "SpColor", FieldKind::Text, 50},
    {"ZlSpInfo", "SpKg", FieldKind::Text, 50},
    {"ZlSpInfo", "SpSn", FieldKind::Text, 50},
    {"ZlSpInfo", "SpClass", FieldKind::Integer, 0},
    {"ZlSpInfo", "SpDw", FieldKind::Text, 255},
    {"ZlSpInfo", "SpPrice", FieldKind::Number, 0},
    {"ZlSpInfo", "SpOutPrice", FieldKind::Number, 0},
    {"ZlSpInfo", "SpNote", FieldKind::Text, 255},
    {"ZlSpInfo", "SpCount", FieldKind::Number, 0},
    {"ZlSpInfo", "InputDate", FieldKind::DateTime, 0},
    {"ZlSpInfo", "LastModDate", FieldKind::DateTime, 0},
    {"ZlSpInfo", "OperMan", FieldKind::Text, 255},
    {"ZlSpInfo", "SpState", FieldKind::Text, 255},
    {"ZlSpInfo", "SpCosPrice", FieldKind::Number, 0},
    {"ZlSpInfo", "SpCosQty", FieldKind::Number, 0},
    {"ZlSpInfo", "SpLow", FieldKind::Number, 0},
    {"ZlSpInfo", "SpHi", FieldKind::Number, 0},
    {"ZlSpInfo", "IMCode", FieldKind::Text, 20},
    {"ZlSpClass", "MainID", FieldKind::Integer, 0},
    {"ZlSpClass", "ParentID", FieldKind::Integer, 0},
    {"ZlSpClass", "ClsName", FieldKind::Text, 50},
    {"ZlSpClass", "OperMan", FieldKind::Text, 255},
    {"ZlSpClass", "InputDate", FieldKind::DateTime, 0},
    {"ZlSpClass", "LastModDate", FieldKind::DateTime, 0},
    {"ZlSpColor", "ID", FieldKind::Integer, 0},
    {"ZlSpColor", "SpColor", FieldKind::Text, 50},
    {"ZlSpPinPai", "ID", FieldKind::Integer, 0},
    {"ZlSpPinPai", "SpPinPai", FieldKind::Text, 50},
    {"ZlKg", "ID", FieldKind::Integer, 0},
    {"ZlKg", "SpKg", FieldKind::Text, 50},
    {"ZlDW", "ID", FieldKind::Integer, 0},
    {"ZlDW", "DWName", FieldKind::Text, 50},
    {"ZlInOutType", "ID", FieldKind::Integer, 0},
    {"ZlInOutType", "InOutType", FieldKind::Text, 50},
    {"ZlCustom", "CusCode", FieldKind::Text, 50},
    {"ZlCustom", "CusName", FieldKind::Text, 50},
    {"ZlCustom", "CusMan", FieldKind::Text, 50},
    {"ZlCustom", "CusAddr", FieldKind::Text, 50},
    {"ZlCustom", "CusPhone", FieldKind::Text, 50},
    {"ZlCustom", "CusEmail", FieldKind::Text, 50},
    {"ZlCustom", "CusUrl", FieldKind::Text, 50},
    {"ZlCustom", "CusFax", FieldKind::Text, 50},
    {"ZlCustom", "CusNote", FieldKind::Text, 50},
    {"ZlCustom", "CusBank", FieldKind::Text, 255},
    {"ZlCustom", "CusAccNo", FieldKind::Text, 255},
    {"ZlCustom", "CusTaxNo", FieldKind::Text, 255},
    {"ZlCustom", "CusType", FieldKind::Text, 50},
    {"ZlCustom", "CusState", FieldKind::Text, 255},
    {"ZlCustom", "InputDate", FieldKind::DateTime, 0},
    {"ZlCustom", "LastModDate", FieldKind::DateTime, 0},
    {"ZlCustom", "OperMan", FieldKind::Text, 255},
    {"ZlCustom", "YsMoney", FieldKind::Number, 0},
    {"ZlCustom", "YfMoney", FieldKind::Number, 0},
    {"ZlCustom", "CusPrice", FieldKind::Number, 0},
    {"ZlCustom", "IMCode", FieldKind::Text, 20},
    {"ZlEmployee", "EmpCode", FieldKind::Text, 50},
    {"ZlEmployee", "EmpName", FieldKind::Text, 50},
    {"ZlEmployee", "EmpSex", FieldKind::Text, 50},
    {"ZlEmployee", "EmpPhone", FieldKind::Text, 50},
    {"ZlEmployee", "EmpAddr", FieldKind::Text, 50},
    {"ZlEmployee", "EmpInDate", FieldKind::Date, 0},
    {"ZlEmployee", "EmpNote", FieldKind::Text, 50},
    {"ZlEmployee", "EmpState", FieldKind::Text, 255},
    {"ZlEmployee", "OperMan", FieldKind::Text, 255},
    {"ZlEmployee", "InputDate", FieldKind::DateTime, 0},
    {"ZlEmployee", "LastModDate", FieldKind::DateTime, 0},
    {"ZlEmployee", "IfDefault", FieldKind::Boolean, 0},
    {"ZlEmployee", "IMCode", FieldKind::Text, 20},
    {"SXCH", "BillCode", FieldKind::Text, 255},
    {"SXCH", "dDate", FieldKind::Date, 0},
    {"SXCH", "SXMan", FieldKind::Text, 255},
    {"SXCH", "UnitCode", FieldKind::Text, 255},
    {"SXCH", "TheUnit", FieldKind::Text, 255},
    {"SXCH", "UnitAddr", FieldKind::Text, 255},
    {"SXCH", "UnitPhone", FieldKind::Text, 255},
    {"SXCH", "UnitMan", FieldKind::Text, 255},
    {"SXCH", "DBillCode", FieldKind::Text, 255},
    {"SXCH", "BillMoney", FieldKind::Number, 0},
    {"SXCH", "YhMoney", FieldKind::Number, 0},
    {"SXCH", "YsMoney", FieldKind::Number, 0},
    {"SXCH", "GetedMoney", FieldKind::Number, 0},
    {"SXCH", "SxNote", FieldKind::Text, 255},
    {"SXCH", "IsOver", FieldKind::Boolean, 0},
    {"SXCH", "IsSH", FieldKind::Boolean, 0},
    {"SXCH", "IsPrint", FieldKind::Boolean, 0},
    {"SXCH", "OperMan", FieldKind::Text, 255},
    {"SXCH", "InputDate", FieldKind::DateTime, 0},
    {"SXCH", "LastDate", FieldKind::DateTime, 0},
    {"SXCH", "IsFp", FieldKind::Boolean, 0},
    {"SXCH", "FpCode", FieldKind::Text, 50},
    {"SXCH", "SHMan", FieldKind::Text, 50},
    {"SXCH", "WlUnit", FieldKind::Text, 50},
    {"SXCH", "WLMan", FieldKind::Text, 50},
    {"SXCH", "WLPhone", FieldKind::Text, 50},
    {"SXCH", "WLBillCode", FieldKind::Text, 50},
    {"SXCH", "WLMoney", FieldKind::Number, 0},
    {"SXCH", "BillType", FieldKind::Integer, 0},
    {"SXCH", "InOutType", FieldKind::Text, 50},
    {"SXCH", "BillQty", FieldKind::Number, 0},
    {"SXCH_2", "ID", FieldKind::Integer, 0},
    {"SXCH_2", "BillCode", FieldKind::Text, 255},
    {"SXCH_2", "SpCode", FieldKind::Text, 255},
    {"SXCH_2", "SpName", FieldKind::Text, 255},
    {"SXCH_2", "SpKg", FieldKind::Text, 255},
    {"SXCH_2", "SpDW", FieldKind::Text, 255},
    {"SXCH_2", "SpPrice", FieldKind::Number, 0},
    {"SXCH_2", "SpQty", FieldKind::Number, 0},
    {"SXCH_2", "SpMoney", FieldKind::Number, 0},
    {"SXCH_2", "SpNote", FieldKind::Text, 255},
    {"SXCH_2", "SH", FieldKind::Integer, 0},
    {"SXCH_2", "SpColor", FieldKind::Text, 50},
    {"SXCH_2", "JK", FieldKind::Integer, 0},
    {"SXCH_2", "JKPrice", FieldKind::Number, 0},
    {"KCPD", "BillCode", FieldKind::Text, 255},
    {"KCPD", "dDate", FieldKind::Date, 0},
    {"KCPD", "PDMan", FieldKind::Text, 255},
    {"KCPD", "PDNote", FieldKind::Text, 255},
    {"KCPD", "PDRemark", FieldKind::Text, 255},
    {"KCPD", "IsSH", FieldKind::Boolean, 0},
    {"KCPD", "IsPrint", FieldKind::Boolean, 0},
    {"KCPD", "OperMan", FieldKind::Text, 255},
    {"KCPD", "InputDate", FieldKind::DateTime, 0},
    {"KCPD", "LastDate", FieldKind::DateTime, 0},
    {"KCPD", "SHMan", FieldKind::Text, 50},
    {"KCPD_2", "BillCode", FieldKind::Text, 255},
    {"KCPD_2", "SH", FieldKind::Integer, 0},
    {"KCPD_2", "SpCode", FieldKind::Text, 255},
    {"KCPD_2", "SpName", FieldKind::Text, 255},
    {"KCPD_2", "SpKg", FieldKind::Text, 255},
    {"KCPD_2", "SpDw", FieldKind::Text, 255},
    {"KCPD_2", "SpColor", FieldKind::Text, 50},
    {"KCPD_2", "SpPdQty", FieldKind::Number, 0},
    {"KCPD_2", "SpSysQty", FieldKind::Number, 0},
    {"KCPD_2", "SpQty", FieldKind::Number, 0},
    {"KCPD_2", "SpNote", FieldKind::Text, 255},
    {"ZlUserInfo", "UserCode", FieldKind::Text, 10},
    {"ZlUserInfo", "UserName", FieldKind::Text, 20},
    {"ZlUserInfo", "UserPassWord", FieldKind::Text, 255},
    {"ZlUserInfo", "UserNote", FieldKind::Text, 255},
    {"ZlUserInfo", "UseState", FieldKind::Integer, 0},
    {"ZlUserInfo", "UserWenTi", FieldKind::Text, 50},
    {"ZlUserInfo", "UserDaan", FieldKind::Text, 255},
    {"ZlFunModule", "MainKey", FieldKind::Integer, 0},
    {"ZlFunModule", "UpKey", FieldKind::Integer, 0},
    {"ZlFunModule", "ModuleEnName", FieldKind::Text, 50},
    {"ZlFunModule", "ModuleChName", FieldKind::Text, 50},
    {"ZlFunModule", "IfForm", FieldKind::Integer, 0},
    {"ZlUserModule", "UserCode", FieldKind::Text, 10},
    {"ZlUserModule", "MainKey", FieldKind::Integer, 0},
    {"ZlUserModule", "UpKey", FieldKind::Integer, 0},
    {"ZlUserModule", "ModuleEnName", FieldKind::Text, 50},
    {"ZlUserModule", "ModuleChName", FieldKind::Text, 50},
    {"ZlUserModule", "IfForm", FieldKind::Integer, 0},
    {"ZlUserModule", "CanPop", FieldKind::Integer, 0},
    {"ZlCompany", "ID", FieldKind::Integer, 0},
    {"ZlCompany", "CompanyName", FieldKind::Text, 255},
    {"ZlCompany", "CompanyMan", FieldKind::Text, 255},
    {"ZlCompany", "CompanyAddr", FieldKind::Text, 255},
    {"ZlCompany", "CompanyPhone", FieldKind::Text, 255},
    {"ZlCompany", "CompanyEMail", FieldKind::Text, 255},
    {"ZlCompany", "CompanyNote", FieldKind::Text, 255},
    {"ZlCompany", "CompanyUrl", FieldKind::Text, 255},
    {"ZlCompany", "CompanyFax", FieldKind::Text, 255},
    {"ZlCompany", "CompanyYB", FieldKind::Text, 255},
    {"ZlReport", "ID", FieldKind::Integer, 0},
    {"ZlReport", "ReportName", FieldKind::Text, 255},
    {"ZlInitMoney", "ID", FieldKind::Integer, 0},
    {"ZlInitMoney", "BillType", FieldKind::Integer, 0},
    {"ZlInitMoney", "UnitCode", FieldKind::Text, 255},
    {"ZlInitMoney", "TheUnit", FieldKind::Text, 255},
    {"ZlInitMoney", "InitMoney", FieldKind::Number, 0},
    {"ZlInitMoney", "OperMan", FieldKind::Text, 255},
    {"ZlInitMoney", "InputDate", FieldKind::DateTime, 0},
    {"SXSK", "BillCode", FieldKind::Text, 255},
    {"SXSK", "dDate", FieldKind::Date, 0},
    {"SXSK", "SXMan", FieldKind::Text, 255},
    {"SXSK", "UnitCode", FieldKind::Text, 255},
    {"SXSK", "TheUnit", FieldKind::Text, 255},
    {"SXSK", "SKMoney", FieldKind::Number, 0},
    {"SXSK", "SKNote", FieldKind::Text, 255},
    {"SXSK", "IsSH", FieldKind::Boolean, 0},
    {"SXSK", "OperMan", FieldKind::Text, 255},
    {"SXSK", "InputDate", FieldKind::DateTime, 0},
    {"SXSK", "LastDate", FieldKind::DateTime, 0},
};

// Display kinds of stored fields and of the aliases the queries give their
// columns, lower-cased.
struct DisplayName
{
    // A UTF-16 literal, because many aliases are Chinese and the QLatin1String used for the field
    // table could not hold them. Entries keep their written case; displayKinds() lowers them when
    // it fills the hash.
    const char16_t *name;
    DisplayKind kind;
};

// The lookup is given no table, so a name has one kind wherever it occurs: YsMoney is an amount in
// both ZlCustom and SXCH. SpCosPrice stands among the amounts because it is a total, which
// GetCosPrice() divides by SpCosQty to get the average cost. A new query alias that holds a number
// needs an entry here, or it displays as Text and gets no mask.
const DisplayName DisplayNames[] = {
    {u"SpPrice", DisplayKind::Price},      {u"JKPrice", DisplayKind::Price},
    {u"SpOutPrice", DisplayKind::Price},   {u"CusPrice", DisplayKind::Price},
    {u"单价", DisplayKind::Price},         {u"折后价", DisplayKind::Price},
    {u"参考入库价", DisplayKind::Price},   {u"参考出库价", DisplayKind::Price},
    {u"参考入价", DisplayKind::Price},     {u"参考出价", DisplayKind::Price},
    {u"成本均价", DisplayKind::Price},

    {u"SpQty", DisplayKind::Quantity},     {u"SpCount", DisplayKind::Quantity},
    {u"BillQty", DisplayKind::Quantity},   {u"SpPdQty", DisplayKind::Quantity},
    {u"SpSysQty", DisplayKind::Quantity},  {u"SpCosQty", DisplayKind::Quantity},
    {u"SpLow", DisplayKind::Quantity},     {u"SpHi", DisplayKind::Quantity},
    {u"数量", DisplayKind::Quantity},      {u"总数量", DisplayKind::Quantity},
    {u"库存数量", DisplayKind::Quantity},  {u"实际库存", DisplayKind::Quantity},
    {u"系统库存", DisplayKind::Quantity},  {u"损溢数量", DisplayKind::Quantity},
    {u"库存变动", DisplayKind::Quantity},  {u"入库数量", DisplayKind::Quantity},
    {u"出库数量", DisplayKind::Quantity},  {u"盘点盈亏", DisplayKind::Quantity},
    {u"库存上限", DisplayKind::Quantity},  {u"库存下限", DisplayKind::Quantity},
    {u"本期库存量", DisplayKind::Quantity}, {u"现有库存量", DisplayKind::Quantity},

    {u"SpMoney", DisplayKind::Amount},     {u"BillMoney", DisplayKind::Amount},
    {u"YhMoney", DisplayKind::Amount},     {u"YsMoney", DisplayKind::Amount},
    {u"YfMoney", DisplayKind::Amount},     {u"GetedMoney", DisplayKind::Amount},
    {u"NoGet", DisplayKind::Amount},       {u"NoGetMoney", DisplayKind::Amount},
    {u"WLMoney", DisplayKind::Amount},     {u"SKMoney", DisplayKind::Amount},
    {u"InitMoney", DisplayKind::Amount},   {u"SpCosPrice", DisplayKind::Amount},
    {u"金额", DisplayKind::Amount},        {u"总金额", DisplayKind::Amount},
    {u"库存金额", DisplayKind::Amount},    {u"入库金额", DisplayKind::Amount},
    {u"出库金额", DisplayKind::Amount},

    {u"dDate", DisplayKind::Date},         {u"EmpInDate", DisplayKind::Date},
    {u"日期", DisplayKind::Date},          {u"业务日期", DisplayKind::Date},

    {u"InputDate", DisplayKind::DateTime}, {u"LastDate", DisplayKind::DateTime},
    {u"LastModDate", DisplayKind::DateTime},

    {u"IsSH", DisplayKind::Flag},          {u"IsOver", DisplayKind::Flag},
    {u"IsPrint", DisplayKind::Flag},       {u"IsFp", DisplayKind::Flag},
    {u"IfDefault", DisplayKind::Flag},
};

// Fills the hash on the first call and returns the same one afterwards. C++ runs the initialiser
// of a local static once even when several threads arrive together, and the hash is const from
// then on, so readers need no lock.
const QHash<QString, DisplayKind> &displayKinds()
{
    static const QHash<QString, DisplayKind> kinds = [] {
        QHash<QString, DisplayKind> h;
        // The key is lowered just as displayKind() lowers its argument; the two must stay alike,
        // or SpQty, kept as spqty, would no longer be found. insert() replaces an existing key, so
        // of two entries that differ only in case the later one decides.
        for (const DisplayName &d : DisplayNames)
            h.insert(QString::fromUtf16(d.name).toLower(), d.kind);
        return h;
    }();
    return kinds;
}

} // namespace

namespace FieldCatalogue {

// The span points into the static array: nothing is copied, it stays valid while the program runs,
// and the fields come in the order written, those of one table together.
std::span<const FieldInfo> all()
{
    return Fields;
}

// Both names have to match, since columns recur: SpCode is in ZlSpInfo, SXCH_2 and KCPD_2, with
// width 50 in the first and 255 in the others. The scan runs through the array until a pair
// matches, and names are not trimmed. The pointer leads into the static array, so the caller does
// not own it and has to test it for nullptr first.
const FieldInfo *find(const QString &table, const QString &column)
{
    for (const FieldInfo &f : Fields) {
        if (table.compare(QLatin1String(f.table), Qt::CaseInsensitive) == 0
            && column.compare(QLatin1String(f.column), Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

int width(const QString &table, const QString &column)
{
    const FieldInfo *f = find(table, column);
    // 0 has two meanings: the pair is not in the table, or the field has no text limit, as with
    // the number SpPrice. A caller that must tell them apart has to ask find().
    return f ? f->width : 0;
}

// The limit is inclusive: for ZlUserInfo.UserCode, with width 10, ten characters fit and eleven do
// not. Spaces at the ends count, so a value that is trimmed before saving should be trimmed before
// this test. Only the length is judged, neither the type nor a U+0000 inside.
bool fits(const QString &table, const QString &column, const QString &value)
{
    const int w = width(table, column);
    // Characters, not UTF-16 units: a character outside the BMP counts once.
    if (w == 0)
        return true;
    qsizetype characters = 0;
    // A character outside the BMP is stored as a high and a low surrogate, and skipping the low
    // one leaves a single count. The letter A followed by one such character has three units and
    // counts 1 + 1 + 0 = 2.
    for (const QChar c : value)
        characters += c.isLowSurrogate() ? 0 : 1;
    return characters <= w;
}

// The view carries its length, so a U+0000 in the middle is found like any other character and
// does not end the text early. An empty value gives false. Sql::exec() calls this for each bound
// string, after which the statement is refused.
bool holdsNul(QStringView value)
{
    return value.contains(QChar(u'\0'));
}

// The field is named when the caller knows it. refuseNul() in the Sql functions sees bound values
// without their columns, so it asks for the general wording.
QString nulText(const QString &field)
{
    // Pasted or read from a file, the character shows as nothing at all.
    if (field.isEmpty())
        return QStringLiteral("输入的内容中含有不可见的空字符（U+0000），请删除后重新输入。");
    return QStringLiteral("“%1”中含有不可见的空字符（U+0000），请删除后重新输入。").arg(field);
}

} // namespace FieldCatalogue

namespace FieldCatalogue {

DisplayKind displayKind(const QString &fieldOrAlias)
{
    // Spaces at the ends and case are dropped, so " spqty " and SpQty reach the same entry. A name
    // without an entry gives Text, which makes displayMask() return an empty mask and shownValue()
    // treat the cell as no flag.
    return displayKinds().value(fieldOrAlias.trimmed().toLower(), DisplayKind::Text);
}

QString displayMask(const QString &fieldOrAlias)
{
    // The mask is read from vars() on each call and not kept here. Price, quantity and amount have
    // separate settings, so moving a name to another kind in DisplayNames changes how its numbers
    // look.
    switch (displayKind(fieldOrAlias)) {
    case DisplayKind::Price:
        return vars().PriceSet;
    case DisplayKind::Quantity:
        return vars().CountSet;
    case DisplayKind::Amount:
        return vars().MoneySet;
    // Dates, times, flags and plain text end here; the empty string means that this catalogue has
    // no number mask for the name.
    default:
        return QString();
    }
}

} // namespace FieldCatalogue

namespace FieldCatalogue {

// Takes a flag in the form either engine uses: SqlDialect::boolean() binds 1 or 0 for SQLite and a
// real boolean for PostgreSQL, and toBool() reads both. Text needs its own rule.
bool flagValue(const QVariant &value)
{
    // toBool() on a string is false just for an empty text, 0 and false, so 否 or f would count as
    // set. Here the listed words alone mean true and other text means false.
    if (value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed().toLower();
        // " T " is trimmed and lowered to t and counts as set. The text 2 does not, although the
        // number 2, which goes through toBool(), does.
        return t == u"1" || t == u"true" || t == u"t" || t == u"-1" || t == u"是";
    }
    return value.toBool();
}

QString flagText(const QString &field, const QVariant &value)
{
    // Has to come before flagValue(), which turns a null into false: an unset IsSH would then read
    // 未审核 instead of staying blank.
    if (!value.isValid() || value.isNull())
        return QString();
    const bool on = flagValue(value);
    // IsSH and IsOver have wording of their own; another field falls through to 是 or 否. The name
    // is not checked against the flag entries, so that is left to the caller, as shownValue()
    // does.
    if (field.compare(u"IsSH", Qt::CaseInsensitive) == 0)
        return on ? QStringLiteral("已审核") : QStringLiteral("未审核");
    if (field.compare(u"IsOver", Qt::CaseInsensitive) == 0)
        return on ? QStringLiteral("已结算") : QStringLiteral("未结算");
    return on ? QStringLiteral("是") : QStringLiteral("否");
}

// The field name decides just one thing, whether the cell is a flag. For a flag the caller's kind
// and mask are ignored; otherwise both go on unchanged to CellValues::shown(). No mask is looked
// up here, so the caller has to bring the right one, which displayMask() gives for a field or
// alias.
ShownValue shownValue(const QString &field, const QVariant &value, CellKind kind, const QString &mask)
{
    // Tested first because a flag from SQLite arrives as the number 1 or 0 and would otherwise be
    // handled as an ordinary value, without the wording of flagText().
    if (displayKind(field) == DisplayKind::Flag)
        return {flagText(field, value), false};
    return CellValues::shown(value, kind, mask);
}

} // namespace FieldCatalogue
