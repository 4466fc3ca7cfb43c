/*
 * Keeps the fixed reports in one table of seventeen rows: template name, screen title, datasets,
 * and the column spellings templates use. The column functions supply the lists, buildKinds() puts
 * them into rows, and kinds() holds the result for the rest of the run, so all() and info() read
 * the same data. A row is found by its position, which has to equal its TBillType ordinal; its
 * kind field is not compared. The functions at the end turn a template name into a path under the
 * program folder.
 */
#include "printing/reportkinds.h"

#include <array>

#include "data/apppaths.h"

namespace ReportKinds {

// Serves three kinds: the master columns of btSXCH and btSXTH and, with NoGet appended, both
// column lists of btNotGet. A change of spelling here reaches the templates of all three.
QStringList sxchColumns()
{
    return {QStringLiteral("BillCode"), QStringLiteral("dDate"), QStringLiteral("SXMan"),
            QStringLiteral("UnitCode"), QStringLiteral("TheUnit"), QStringLiteral("UnitAddr"),
            QStringLiteral("UnitPhone"), QStringLiteral("UnitMan"), QStringLiteral("DBillCode"),
            QStringLiteral("BillMoney"), QStringLiteral("YhMoney"), QStringLiteral("YsMoney"),
            QStringLiteral("GetedMoney"), QStringLiteral("SxNote"), QStringLiteral("IsOver"),
            QStringLiteral("IsSH"), QStringLiteral("IsPrint"), QStringLiteral("OperMan"),
            QStringLiteral("InputDate"), QStringLiteral("LastDate"), QStringLiteral("IsFp"),
            QStringLiteral("FpCode"), QStringLiteral("SHMan"), QStringLiteral("WlUnit"),
            QStringLiteral("WLMan"), QStringLiteral("WLPhone"), QStringLiteral("WLBillCode"),
            QStringLiteral("WLMoney"), QStringLiteral("BillType"), QStringLiteral("InOutType"),
            QStringLiteral("BillQty")};
}

QStringList kcpdColumns()
{
    return {QStringLiteral("BillCode"), QStringLiteral("dDate"), QStringLiteral("PDMan"),
            QStringLiteral("PDNote"), QStringLiteral("PDRemark"), QStringLiteral("IsSH"),
            QStringLiteral("IsPrint"), QStringLiteral("OperMan"), QStringLiteral("InputDate"),
            QStringLiteral("LastDate"), QStringLiteral("SHMan")};
}

// btSXSK goes through listKind(), so this one list describes its master and its detail rows alike.
QStringList sxskColumns()
{
    return {QStringLiteral("BillCode"), QStringLiteral("dDate"), QStringLiteral("SXMan"),
            QStringLiteral("UnitCode"), QStringLiteral("TheUnit"), QStringLiteral("SKMoney"),
            QStringLiteral("SKNote"), QStringLiteral("IsSH"), QStringLiteral("OperMan"),
            QStringLiteral("InputDate"), QStringLiteral("LastDate")};
}

// Detail columns of both bill kinds, btSXCH and btSXTH. The header lists use Latin names and the
// line lists Chinese ones; templates refer to either by exactly this spelling.
QStringList billLineColumns()
{
    return {QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("规格型号"),
            QStringLiteral("单位"), QStringLiteral("颜色"), QStringLiteral("条码"),
            QStringLiteral("品牌"), QStringLiteral("单价"), QStringLiteral("数量"),
            QStringLiteral("折扣"), QStringLiteral("折后价"), QStringLiteral("金额"),
            QStringLiteral("备注"), QStringLiteral("序号")};
}

QStringList countLineColumns()
{
    return {QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("规格型号"),
            QStringLiteral("单位"), QStringLiteral("颜色"), QStringLiteral("实际库存"),
            QStringLiteral("系统库存"), QStringLiteral("损溢数量"), QStringLiteral("备注"),
            QStringLiteral("序号")};
}

namespace {

// Shared by btSXDetail and btSTDetail. The flag is spelled ISSH here but IsSH in sxchColumns();
// the spelling belongs to the list, so making them alike would change the names the templates have
// to use.
QStringList lineDetailColumns()
{
    return {QStringLiteral("BillCode"), QStringLiteral("dDate"), QStringLiteral("InOutType"),
            QStringLiteral("UnitCode"), QStringLiteral("TheUnit"), QStringLiteral("SXMan"),
            QStringLiteral("DBillCode"), QStringLiteral("spclass"), QStringLiteral("ISSH"),
            QStringLiteral("BillType"), QStringLiteral("SpCode"), QStringLiteral("SpName"),
            QStringLiteral("SpKg"), QStringLiteral("SpDw"), QStringLiteral("SpQty"),
            QStringLiteral("SpPrice"), QStringLiteral("SpMoney"), QStringLiteral("SpNote")};
}

// The day, month and year reports differ in their first column alone. periodColumns("月份") gives 月份
// followed by the same six product and total columns as the other two.
QStringList periodColumns(const QString &period)
{
    return {period, QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("规格型号"),
            QStringLiteral("单位"), QStringLiteral("总金额"), QStringLiteral("总数量")};
}

// Used for both btYsSum and btYfSum. Note UnitCODE, where other lists have UnitCode.
QStringList ledgerColumns()
{
    return {QStringLiteral("UnitCODE"), QStringLiteral("TheUnit"), QStringLiteral("BillMoney"),
            QStringLiteral("GetedMoney"), QStringLiteral("NoGetMoney")};
}

// Builds the row of a report without a bill behind it. Master and detail are bound to the same
// dataset with the same columns, and the bill table stays empty.
ReportKindInfo listKind(TBillType kind, const char *enumName, const QString &file, const QString &title,
                        const QString &dataset, const QStringList &columns)
{
    // The values follow the member order of ReportKindInfo. Several neighbours are strings, so a
    // swapped pair would still compile.
    return ReportKindInfo{kind, QString::fromLatin1(enumName), file, title, dataset, dataset,
                          DetailSource::Dataset, QString(), columns, columns};
}

// The rows have to stand in ordinal order, btSXCH (0) first and btKCPD (16) last, because info()
// indexes by ordinal. A new kind also needs the array size raised here and in kinds(), and the
// upper bound in isValid() moved. With too few rows the code would still compile, and the
// remaining ones would be zeroed and carry kind 0, which is btSXCH.
std::array<ReportKindInfo, 17> buildKinds()
{
    // The 31 header columns plus NoGet make 32. The copy is extended, so the lists of the two bill
    // kinds stay as they are.
    QStringList notGet = sxchColumns();
    notGet << QStringLiteral("NoGet");
    // The three bill kinds are written out in full: their detail rows are the lines of one bill,
    // so the detail dataset is empty and the master and detail columns differ. btSXTH names SXCH
    // as its bill table too, just like btSXCH.
    return {{
        {btSXCH, QStringLiteral("btSXCH"), QStringLiteral("销售出货"), QStringLiteral("销售出货单"),
         QStringLiteral("dsQrySXCH1"), QString(), DetailSource::BillLines, QStringLiteral("SXCH"),
         sxchColumns(), billLineColumns()},
        listKind(btNotGet, "btNotGet", QStringLiteral("应收账款对单"), QStringLiteral("应收客户账款对账单"),
                 QStringLiteral("dsQryCountNotGet"), notGet),
        listKind(btSXDetail, "btSXDetail", QStringLiteral("销售出货明细"), QStringLiteral("货品出库明细报表"),
                 QStringLiteral("dsQrySXCHDetail"), lineDetailColumns()),
        listKind(btDayReport, "btDayReport", QStringLiteral("日销售报表"), QStringLiteral("每日出入库统计报表"),
                 QStringLiteral("dsQryDaySale"), periodColumns(QStringLiteral("日期"))),
        listKind(btMonthReport, "btMonthReport", QStringLiteral("月度销售报表"),
                 QStringLiteral("每月出入库统计报表"), QStringLiteral("dsQryMonthSale"),
                 periodColumns(QStringLiteral("月份"))),
        listKind(btYearReport, "btYearReport", QStringLiteral("年终销售报表"),
                 QStringLiteral("年终出入库统计报表"), QStringLiteral("dsQryYearSale"),
                 periodColumns(QStringLiteral("年份"))),
        listKind(btYsSum, "btYsSum", QStringLiteral("应收总帐"), QStringLiteral("应收客户账款总帐"),
                 QStringLiteral("dsQryYsSum"), ledgerColumns()),
        listKind(btYfSum, "btYfSum", QStringLiteral("应付总帐"), QStringLiteral("应付供应商账款总帐"),
                 QStringLiteral("dsQryYfSum"), ledgerColumns()),
        listKind(btKhSum, "btKhSum", QStringLiteral("客户统计"), QStringLiteral("按往来单位统计报表"),
                 QStringLiteral("dsQryKHDetail"),
                 {QStringLiteral("UnitCode"), QStringLiteral("TheUnit"), QStringLiteral("InOutType"),
                  QStringLiteral("SpQty"), QStringLiteral("SpMoney")}),
        listKind(btEmpSum, "btEmpSum", QStringLiteral("经手人统计"), QStringLiteral("按经手人统计报表"),
                 QStringLiteral("dsQryEmpSum"),
                 {QStringLiteral("SXMan"), QStringLiteral("InoutType"), QStringLiteral("SpQty"),
                  QStringLiteral("SpMoney")}),
        listKind(btSpSum, "btSpSum", QStringLiteral("货品统计"), QStringLiteral("按货品统计报表"),
                 QStringLiteral("dsSpQtySum"),
                 {QStringLiteral("SpCode"), QStringLiteral("SpName"), QStringLiteral("SpKg"),
                  QStringLiteral("SpDW"), QStringLiteral("SpQty"), QStringLiteral("SpMoney")}),
        {btSXTH, QStringLiteral("btSXTH"), QStringLiteral("退货单"), QStringLiteral("入库单"),
         QStringLiteral("dsQrySXTH"), QString(), DetailSource::BillLines, QStringLiteral("SXCH"),
         sxchColumns(), billLineColumns()},
        listKind(btSTDetail, "btSTDetail", QStringLiteral("销售退货明细"), QStringLiteral("入库明细报表"),
                 QStringLiteral("dsQrySXTHDetail"), lineDetailColumns()),
        listKind(btSXSK, "btSXSK", QStringLiteral("收款单"), QStringLiteral("收款单"),
                 QStringLiteral("dsQrySXSK"), sxskColumns()),
        listKind(btViewStock, "btViewStock", QStringLiteral("库存报表"), QStringLiteral("商品库存报表"),
                 QStringLiteral("dsQryViewStock"),
                 {QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("规格型号"),
                  QStringLiteral("单位"), QStringLiteral("成本均价"), QStringLiteral("库存金额"),
                  QStringLiteral("条码"), QStringLiteral("参考入库价"), QStringLiteral("参考出库价"),
                  QStringLiteral("库存数量"), QStringLiteral("备注"), QStringLiteral("库存上限"),
                  QStringLiteral("库存下限")}),
        listKind(btInOutReport, "btInOutReport", QStringLiteral("出入库明细"),
                 QStringLiteral("货品出入库明细表"), QStringLiteral("dsQryInOutDetail"),
                 {QStringLiteral("单据编号"), QStringLiteral("出入类型"), QStringLiteral("业务日期"),
                  QStringLiteral("单据类型"), QStringLiteral("审核状态"), QStringLiteral("库存变动"),
                  QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("规格型号")}),
        {btKCPD, QStringLiteral("btKCPD"), QStringLiteral("库存盘点"), QStringLiteral("库存盘点单"),
         QStringLiteral("dsQryKCPD1"), QString(), DetailSource::CountLines, QStringLiteral("KCPD"),
         kcpdColumns(), countLineColumns()},
    }};
}

// Built on the first call and kept until the program ends, so the references info() hands out stay
// valid. C++ makes the initialisation of a local static safe against concurrent first calls.
const std::array<ReportKindInfo, 17> &kinds()
{
    static const std::array<ReportKindInfo, 17> table = buildKinds();
    return table;
}

} // namespace

// Follows the table, so the kinds come out in ordinal order.
QList<TBillType> all()
{
    QList<TBillType> result;
    for (const ReportKindInfo &k : kinds())
        result << k.kind;
    return result;
}

// Takes a plain int so that a stored number can be tested before it is cast. The range test relies
// on the ordinals having no gaps: 0 and 16 pass, -1 and 17 do not.
bool isValid(int value)
{
    return value >= btSXCH && value <= btKCPD;
}

// The caller must pass a valid kind. Q_ASSERT is normally compiled out of release builds and the
// array index is unchecked, so a number from outside goes through isValid() first.
const ReportKindInfo &info(TBillType kind)
{
    Q_ASSERT(isValid(kind));
    return kinds()[size_t(kind)];
}

} // namespace ReportKinds

namespace ReportFiles {

// The parts are joined as they are; any separator between the program folder and ReportsDir has to
// come from AppPaths.
QString folder()
{
    return AppPaths::programFolder() + AppPaths::ReportsDir + u'/';
}

// The name is given without extension, and the dot has to be part of ReportExtension. Whether the
// file exists is not checked here; that shows when the template is loaded.
QString templatePath(const QString &name)
{
    return folder() + name + AppPaths::ReportExtension;
}

} // namespace ReportFiles
