/*
 * Sets up the employee list by filling one settings value and handing it to the general master
 * data list. It holds no behaviour of its own: columns, search fields, rights key and messages are
 * all data for the base class.
 */
#include "masterdata/frmzlemployee.h"

#include "data/tdm.h"

namespace {

MasterListSettings employeeList()
{
    MasterListSettings s;
    s.kind = MasterKind::Employee;
    s.formName = QStringLiteral("frmZlEmployee");
    s.caption = QStringLiteral("员工资料管理");
    // The employee picker checks this same key for its add button.
    s.rightsModule = QStringLiteral("mmEmp");
    s.codeColumn = QStringLiteral("EmpCode");
    s.nameColumn = QStringLiteral("EmpName");
    // Read once, while the form is being built; a data module created afterwards does not reach
    // this list.
    s.dataset = dm ? dm->dsQryZlEmployee : nullptr;
    s.columns = {
        {QStringLiteral("EmpCode"), QStringLiteral("工号"), true, 80},
        {QStringLiteral("EmpName"), QStringLiteral("职员姓名"), true, 90},
        {QStringLiteral("EmpSex"), QStringLiteral("性别"), true, 50},
        {QStringLiteral("EmpPhone"), QStringLiteral("电话"), true, 120},
        {QStringLiteral("EmpAddr"), QStringLiteral("联系地址"), true, 200},
        {QStringLiteral("EmpInDate"), QStringLiteral("入职日期"), true, 100},
        {QStringLiteral("EmpNote"), QStringLiteral("职员说明"), true, 160},
        {QStringLiteral("EmpState"), QStringLiteral("状态"), true, 60},
        {QStringLiteral("OperMan"), QStringLiteral("操作员"), true, 80},
        {QStringLiteral("InputDate"), QStringLiteral("录入时间"), true, 140},
        {QStringLiteral("LastModDate"), QStringLiteral("最后修改时间"), true, 140},
        {QStringLiteral("IfDefault"), QStringLiteral("是否默认"), true, 70},
        {QStringLiteral("IMCode"), QStringLiteral("拼音简码"), true, 90},
    };
    // The fields offered for searching are fewer than the columns: EmpNote and the entry and
    // change times are shown but cannot be searched.
    s.searchFields = {
        {QStringLiteral("EmpCode"), QStringLiteral("工号")},         {QStringLiteral("EmpName"), QStringLiteral("姓名")},
        {QStringLiteral("EmpSex"), QStringLiteral("性别")},          {QStringLiteral("EmpPhone"), QStringLiteral("联系电话")},
        {QStringLiteral("EmpAddr"), QStringLiteral("联系地址")},     {QStringLiteral("EmpInDate"), QStringLiteral("入职日期")},
        {QStringLiteral("EmpState"), QStringLiteral("职员状态")},    {QStringLiteral("IMCode"), QStringLiteral("拼音简码")},
    };
    // Order decides the use of each text. The fifth refuses to delete an employee already in use
    // and points to the left-work state instead; the sixth asks before a deletion.
    s.texts = {QStringLiteral("当前没有员工记录。"),
               QStringLiteral("当前没有职员记录。"),
               QStringLiteral("当前没有员工记录。"),
               QStringLiteral("当前没有职员记录。"),
               QStringLiteral("该人事资料已经开始使用，不能删除，如不使用请修改为离职状态。"),
               QStringLiteral("是否真的要删除该人事资料。")};
    return s;
}

} // namespace

// employeeList runs before the base constructor, so it must not depend on the form.
TfrmZlEmployee::TfrmZlEmployee(QWidget *parent)
    : MasterDataList(employeeList(), parent)
{
}
