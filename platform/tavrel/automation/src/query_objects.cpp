// Query definitions, their filter nodes, and result sets.
#include "common.h"

namespace tavrel::automation {
namespace {

// Builds query definitions and steps through their results. CQueryDef and the CFilterNode objects
// it creates share one QueryState, so a condition added through a node ends up in the definition
// itself. CResultSet owns a separate QueryDef and the rows of its last run. A client adds columns
// and filters first, then makes the result set, calls Execute, and calls MoveNext before reading
// the first row.
class CQueryDef : public DualObject<ITvQueryDef>, public ITvQueryAccess {
public:
    void init(std::shared_ptr<Session> session, QueryDef def) {
        state_ = std::make_shared<QueryState>(QueryState{std::move(session), std::move(def)});
    }

    HRESULT InternalQueryInterface(REFIID riid, void** ppv) {
        if (riid == IID_ITvQueryAccess) {
            *ppv = static_cast<ITvQueryAccess*>(this);
            return S_OK;
        }
        return DualObject<ITvQueryDef>::InternalQueryInterface(riid, ppv);
    }
    const std::shared_ptr<QueryState>& query() override { return state_; }

    HRESULT get_EntityDefName(BSTR* type) override { return guard([&] { return put_text(type, state_->def.record_type); }); }
    HRESULT BuildField(BSTR path) override {
        return guard([&] {
            state_->def.add_column(state_->session->database().schema(), utf8(path));
            return S_OK;
        });
    }
    // Defined further down, because it creates a CFilterNode and that class is not declared yet.
    HRESULT BuildFilterOperator(LONG op, ITvFilterNode** node);

private:
    std::shared_ptr<QueryState> state_;
};

class CFilterNode : public DualObject<ITvFilterNode> {
public:
    void init(std::shared_ptr<QueryState> state, std::size_t index) {
        state_ = std::move(state);
        index_ = index;
    }

    // Appends one condition to this node's filter. All checks come before the push_back, so a
    // refused condition leaves the definition as it was. There is no error text parameter here, so
    // refusals are thrown.
    HRESULT BuildFilter(BSTR field, LONG comparison, VARIANT value) override {
        return guard([&] {
            FieldValue v;
            std::string why;
            if (!field_value_of(value, &v, &why)) throw StoreError("the filter value: " + why);
            if (v.is_list) throw StoreError("a filter compares with one value, not a list");
            QueryCondition condition{utf8(field), static_cast<int>(comparison), v.text};
            QueryDef::check_condition(state_->session->database().schema(), state_->def.record_type, condition);
            state_->def.filters.at(index_).conditions.push_back(std::move(condition));
            return S_OK;
        });
    }

private:
    std::shared_ptr<QueryState> state_;
    // Position of the filter in def.filters. An index stays right when BuildFilterOperator appends
    // further filters, which could move the elements and break a pointer.
    std::size_t index_ = 0;
};

// Checks the operator before adding an empty filter, then gives the node that filter's position:
// the first call on a definition without filters gives 0, the next gives 1.
HRESULT CQueryDef::BuildFilterOperator(LONG op, ITvFilterNode** node) {
    if (node) *node = nullptr;
    return guard([&] {
        QueryDef::check_operator(static_cast<int>(op));
        state_->def.filters.push_back(QueryFilter{static_cast<int>(op), {}});
        return create<CFilterNode>(node, state_, state_->def.filters.size() - 1);
    });
}

class CResultSet : public DualObject<ITvResultSet> {
public:
    void init(std::shared_ptr<Session> session, QueryDef def) {
        session_ = std::move(session);
        def_ = std::move(def);
    }

    // Counts the definition's columns, so it also works before Execute.
    HRESULT GetNumberOfColumns(LONG* count) override {
        if (!count) return E_POINTER;
        *count = static_cast<LONG>(def_.columns.size());
        return S_OK;
    }
    HRESULT GetColumnValue(LONG column, VARIANT* value) override {
        if (!value) return E_POINTER;
        VariantInit(value);
        return guard([&] {
            if (!executed_) throw StoreError("the result set has not been executed");
            // Row -1 lies before the first row and row rows.size() after the last; neither has
            // values.
            if (row_ < 0 || static_cast<std::size_t>(row_) >= result_.rows.size())
                throw StoreError("the result set has no current row");
            // Columns count from 1: column 1 reads index 0, while 0 or a number above the column
            // count gives E_INVALIDARG.
            if (column < 1 || static_cast<std::size_t>(column) > def_.columns.size())
                return report(IID_ITvResultSet, "there is no column " + std::to_string(column), E_INVALIDARG);
            value->bstrVal = make_bstr(result_.rows[row_][column - 1]);
            value->vt = VT_BSTR;
            return S_OK;
        });
    }
    HRESULT MoveNext(LONG* status) override {
        if (!status) return E_POINTER;
        *status = 0;
        return guard([&] {
            if (!executed_) throw StoreError("the result set has not been executed");
            // Stops one past the last row. With two rows, row_ goes from -1 to 0 and 1 with status
            // 1, then to 2 with status 0, and further calls stay at 2.
            if (static_cast<std::size_t>(row_ + 1) <= result_.rows.size()) ++row_;
            *status = static_cast<std::size_t>(row_) < result_.rows.size() ? 1 : 0;
            return S_OK;
        });
    }
    HRESULT Execute() override {
        return guard([&] {
            // If run throws, the earlier rows and position remain. A successful run puts the
            // position back before the first row, so the set can be executed again.
            result_ = session_->run(def_);
            executed_ = true;
            row_ = -1;
            return S_OK;
        });
    }

private:
    std::shared_ptr<Session> session_;
    QueryDef def_;
    QueryResult result_;
    bool executed_ = false;
    long row_ = -1;
};

}  // namespace

HRESULT make_query(std::shared_ptr<Session> session, QueryDef def, ITvQueryDef** out) {
    return create<CQueryDef>(out, std::move(session), std::move(def));
}

HRESULT make_result_set(std::shared_ptr<Session> session, QueryDef def, ITvResultSet** out) {
    return create<CResultSet>(out, std::move(session), std::move(def));
}

}  // namespace tavrel::automation
