#pragma once

#include <optional>

#include "masterdata/masterstore.h"

// A partner (customer or supplier) as the entry dialog edits it.
struct Partner
{
    QString CusCode;
    QString CusName;
    QString CusMan;
    QString CusPhone;
    QString CusFax;
    QString CusAddr;
    QString CusEmail;
    QString CusUrl;
    QString CusBank;
    QString CusAccNo;
    QString CusTaxNo;
    QString CusNote;
    QString CusState;
    QString IMCode;
};

// The partners (ZlCustom). A code change is carried into the bill headers
// (SXCH.UnitCode); a partner named by a bill header is in use. Codes may
// not contain ")", which the bill windows use to split "code)name".
class PartnerStore : public MasterStore
{
public:
    static inline const QString PartnerType = QStringLiteral("我的客户");

    explicit PartnerStore(QSqlDatabase db);

    // Inserts the partner with CusType "我的客户" and both money columns 0.
    SaveResult insert(const Partner &partner, const QString &operatorName, bool autoCode);
    // Updates the partner and writes CusType again; the money columns stay.
    SaveResult update(const Partner &partner, const QString &operatorName);
    std::optional<Partner> find(const QString &code) const;
};
