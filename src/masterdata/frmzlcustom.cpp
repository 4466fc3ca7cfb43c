/*
 * Describes the partner list to the general master data list, which does the work. partnerList
 * gathers the table columns, search fields, rights key, dataset and messages in one settings
 * value, and the constructor passes it on to the base class. A change to what the list shows or
 * searches is therefore a change to this data, not to a method.
 */
#include "masterdata/frmzlcustom.h"

#include "data/tdm.h"

namespace {

MasterListSettings partnerList()
{
    MasterListSettings s;
    s.kind = MasterKind::Partner;
    s.formName = QStringLiteral("frmZlCustom");
    s.caption = QStringLiteral("提/供货方资料管理");
    // The partner picker tests the same key before it enables its add button, so both have to
    // change together.
    s.rightsModule = QStringLiteral("mmCustom");
    s.codeColumn = QStringLiteral("CusCode");
    s.nameColumn = QStringLiteral("CusName");
    // The list works on the data module's own dataset. The pointer is null when no data module
    // exists, so dm must be set up before the form is built if the list is to have data.
    s.dataset = dm ? dm->dsQryZlCustom : nullptr;
    // Each entry gives field, title, visibility and width. The hidden ones need no width.
    s.columns = {
        {QStringLiteral("CusCode"), QStringLiteral("编码"), true, 80},
        {QStringLiteral("CusName"), QStringLiteral("名称"), true, 200},
        {QStringLiteral("CusMan"), QStringLiteral("联系人"), true, 70},
        {QStringLiteral("CusAddr"), QStringLiteral("联系地址"), true, 200},
        {QStringLiteral("CusPhone"), QStringLiteral("联系电话"), true, 125},
        {QStringLiteral("CusEmail"), QStringLiteral("电子邮箱"), true, 150},
        {QStringLiteral("CusUrl"), QStringLiteral("公司网址"), true, 150},
        {QStringLiteral("CusFax"), QStringLiteral("传真"), true, 110},
        {QStringLiteral("CusNote"), QStringLiteral("备注说明"), true, 150},
        {QStringLiteral("CusBank"), QStringLiteral("开户行"), true, 150},
        {QStringLiteral("CusAccNo"), QStringLiteral("开户帐号"), true, 160},
        {QStringLiteral("CusTaxNo"), QStringLiteral("税号"), true, 160},
        {QStringLiteral("CusType"), QStringLiteral("类型"), false},
        {QStringLiteral("CusState"), QStringLiteral("使用状态"), true, 70},
        {QStringLiteral("InputDate"), QStringLiteral("录入时间"), true, 140},
        {QStringLiteral("LastModDate"), QStringLiteral("最后修改时间"), true, 140},
        {QStringLiteral("OperMan"), QStringLiteral("操作员"), true, 80},
        {QStringLiteral("YsMoney"), QStringLiteral("应收金额"), false},
        {QStringLiteral("YfMoney"), QStringLiteral("应付金额"), false},
        {QStringLiteral("CusPrice"), QStringLiteral("价格"), false},
        {QStringLiteral("IMCode"), QStringLiteral("拼音简码"), true, 90},
    };
    // This list is separate from the columns: a visible column such as CusNote is not searchable
    // unless it is added here. Titles may differ too, as CusMan has one in the grid and another in
    // the search.
    s.searchFields = {
        {QStringLiteral("CusCode"), QStringLiteral("编码")},      {QStringLiteral("CusName"), QStringLiteral("名称")},
        {QStringLiteral("CusMan"), QStringLiteral("负责人")},     {QStringLiteral("CusAddr"), QStringLiteral("联系地址")},
        {QStringLiteral("CusPhone"), QStringLiteral("联系电话")}, {QStringLiteral("CusEmail"), QStringLiteral("电子邮箱")},
        {QStringLiteral("CusUrl"), QStringLiteral("单位网址")},   {QStringLiteral("CusFax"), QStringLiteral("传真号码")},
        {QStringLiteral("CusBank"), QStringLiteral("开户行")},    {QStringLiteral("CusAccNo"), QStringLiteral("帐号")},
        {QStringLiteral("CusTaxNo"), QStringLiteral("税号")},     {QStringLiteral("CusState"), QStringLiteral("状态")},
        {QStringLiteral("IMCode"), QStringLiteral("拼音简码")},
    };
    // The texts are told apart by position alone: four messages for an empty list, then the
    // refusal to delete a partner already in use, then the question before deleting. Swapped
    // entries would still compile and show the wrong message.
    s.texts = {QStringLiteral("当前没有资料记录。"),
               QStringLiteral("当前没有记录。"),
               QStringLiteral("当前没有记录。"),
               QStringLiteral("当前没有往来单位记录。"),
               QStringLiteral("该信息已经开始使用，不能删除，如不使用请修改为停用状态。"),
               QStringLiteral("是否真的要删除当前选中的信息。")};
    return s;
}

} // namespace

// The settings are built before the base class exists, which is why partnerList is a free function
// and uses no member of the form.
TfrmZlCustom::TfrmZlCustom(QWidget *parent)
    : MasterDataList(partnerList(), parent)
{
}
