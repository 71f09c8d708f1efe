// The association dialog object and the collection of the records chosen in it.
#include "common.h"
#include "tavrel/dialog/association_dialog.h"

namespace tavrel::automation {
namespace {

class CChosenEntity : public DualObject<ITvAssociatedEntity> {
public:
    void init(std::shared_ptr<Record> record) { record_ = std::move(record); }
    HRESULT get_EktEntity(EktEntity** record) override { return guard([&] { return make_entity(record_, record); }); }
    HRESULT get_Name(BSTR* name) override { return guard([&] { return put_text(name, record_->display_name()); }); }

private:
    std::shared_ptr<Record> record_;
};

// Owns its own copy of the list, so a collection already handed out does not change when the
// dialog is started again.
class CChosenEntities : public DualObject<ITvAssociatedEntities> {
public:
    void init(std::vector<std::shared_ptr<Record>> records) { records_ = std::move(records); }
    HRESULT get_Count(LONG* count) override {
        if (!count) return E_POINTER;
        *count = static_cast<LONG>(records_.size());
        return S_OK;
    }
    HRESULT Item(LONG index, ITvAssociatedEntity** item) override {
        if (!item) return E_POINTER;
        *item = nullptr;
        // Testing for less than 1 first keeps a negative index from turning into a huge unsigned
        // number in the cast. With three records, 1 to 3 are valid and 3 reads records_[2].
        if (index < 1 || static_cast<std::size_t>(index) > records_.size())
            return report(IID_ITvAssociatedEntities,
                          "there is no chosen record " + std::to_string(index) + " (there are " +
                              std::to_string(records_.size()) + ")",
                          E_INVALIDARG);
        // Each call makes a new object, so asking twice for the same index gives two objects over
        // one record.
        return guard([&] { return create<CChosenEntity>(item, records_[index - 1]); });
    }

private:
    std::vector<std::shared_ptr<Record>> records_;
};

// Collects the settings, then shows the dialog and keeps the records chosen. The setters may be
// called in any order, because what depends on several of them is checked in build_request when
// StartDialog runs. get_AssociatedEntities reads the choice of the latest StartDialog that got an
// answer, and gives an empty collection before that.
class CAssociateDialog : public DualObject<ITvAssociateDialog> {
public:
    void init(std::shared_ptr<Session> session) { session_ = std::move(session); }

    HRESULT put_HelpRoot(BSTR folder) override { return keep(help_root_, folder); }
    HRESULT put_HtmlHelp(BSTR topic) override { return keep(help_topic_, topic); }
    HRESULT put_EntityDefName(BSTR type) override { return keep(record_type_, type); }
    HRESULT put_Title(BSTR title) override { return keep(title_, title); }
    HRESULT put_AssociateQueryDef(IDispatch* query) override { return keep_query(associate_query_, query); }
    HRESULT put_QueryDef(IDispatch* query) override { return keep_query(query_, query); }
    HRESULT put_AssociatedDefectArray(VARIANT names) override {
        return guard([&] {
            // texts_of finishes before the assignment, so a refused array leaves the earlier list
            // in place. The two arrays arrive in separate calls, so their lengths can only be
            // compared later.
            associated_names_ = texts_of(names, "AssociatedDefectArray");
            return S_OK;
        });
    }
    HRESULT put_AssociatedEntDefNames(VARIANT types) override {
        return guard([&] {
            associated_types_ = texts_of(types, "AssociatedEntDefNames");
            return S_OK;
        });
    }

    HRESULT StartDialog(VARIANT_BOOL offer_series, VARIANT_BOOL read_only, VARIANT_BOOL multiple,
                        LONG* result) override {
        // The result is preset to 1, cancelled, so a caller that overlooks the failing HRESULT
        // does not take it for an acceptance.
        if (!result) return E_POINTER;
        *result = 1;
        return guard([&] {
            dialog::AssociationRequest request = build_request();
            // Any nonzero value counts as true, not just VARIANT_TRUE (-1), so a client passing 1
            // gets what it means.
            request.offer_series = offer_series != VARIANT_FALSE;
            request.read_only = read_only != VARIANT_FALSE;
            request.multiple = multiple != VARIANT_FALSE;
            dialog::AssociationAnswer answer = dialog::run_association_dialog(request);
            // Reached only once the dialog has answered: a failure in build_request keeps the
            // previous choice, while a cancelled dialog empties it.
            chosen_.clear();
            // The answer holds positions in request.rows, so the rows must keep their order
            // between build_request and this loop. Each position is turned into a record by the
            // type and id of its row.
            if (answer.result != dialog::AssociationResult::Cancelled)
                for (std::size_t row : answer.chosen)
                    chosen_.push_back(session_->get_record(request.rows[row].record_type, request.rows[row].id));
            *result = static_cast<LONG>(answer.result);
            return S_OK;
        });
    }

    HRESULT get_AssociatedEntities(ITvAssociatedEntities** chosen) override {
        // Copies chosen_ into the new collection.
        return guard([&] { return create<CChosenEntities>(chosen, chosen_); });
    }

private:
    // A null BSTR is stored as "", which build_request treats as not set.
    HRESULT keep(std::string& member, BSTR value) {
        return guard([&] {
            member = utf8(value);
            return S_OK;
        });
    }
    HRESULT keep_query(std::shared_ptr<QueryState>& member, IDispatch* query) {
        return guard([&] {
            auto state = query_of(query);
            // A null query is allowed and clears the setting; only an object that is not one of
            // the server's query definitions is refused.
            if (query && !state) throw StoreError("a query definition of this server is needed");
            // Shares the query's state and does not copy it, so columns or filters the client adds
            // afterwards still count when the dialog starts.
            member = std::move(state);
            return S_OK;
        });
    }

    // The rows: the records of the query (or every record of the type), then
    // the associated records the query did not list, each marked.
    dialog::AssociationRequest build_request() {
        if (session_->ended()) throw StoreError("the Tavrel session has ended");
        // The lists are read in pairs by index below, so unequal lengths would read past the end
        // of one.
        if (associated_types_.size() != associated_names_.size())
            throw StoreError("AssociatedDefectArray and AssociatedEntDefNames differ in length");
        const Schema& schema = session_->database().schema();
        QueryDef def;
        if (query_) {
            // A copy, so that nothing done here changes the client's query.
            def = query_->def;
        } else {
            if (record_type_.empty()) throw StoreError("the association dialog needs a query or a record type");
            def.record_type = record_type_;
            // Not every type has a headline field; one without it is listed without that column.
            if (schema.require_type(def.record_type).field("headline")) def.add_column(schema, "headline");
        }
        dialog::AssociationRequest request;
        request.title = title_;
        // EntityDefName, when set, only names the request's type here; the rows themselves carry
        // the type of the query.
        request.record_type = record_type_.empty() ? def.record_type : record_type_;
        std::vector<std::size_t> shown;  // columns other than "id"
        for (std::size_t c = 0; c < def.columns.size(); ++c)
            if (def.columns[c] != kIdField) {
                // Positions are kept, not names, because result rows are indexed by column. With
                // the columns id, headline and state, shown is {1, 2} and the headings are
                // headline and state.
                shown.push_back(c);
                request.headings.push_back(def.columns[c]);
            }
        QueryResult rows = session_->run(def);
        for (std::size_t r = 0; r < rows.rows.size(); ++r) {
            // The id is taken from rows.ids, so a row can be identified even when the query has no
            // "id" column.
            dialog::AssociationRow row{def.record_type, rows.ids[r], {}, false};
            for (std::size_t c : shown) row.cells.push_back(rows.rows[r][c]);
            request.rows.push_back(std::move(row));
        }
        for (std::size_t i = 0; i < associated_names_.size(); ++i) {
            const std::string& type = associated_types_[i];
            const std::string& name = associated_names_[i];
            bool listed = false;
            // The search also covers rows appended by earlier turns, so a record named twice in
            // the arrays gets one row. Type and id must both match, since the display name is
            // looked up per type.
            for (auto& row : request.rows)
                if (row.record_type == type && row.id == name) listed = row.chosen = true;
            if (listed) continue;
            // Called for the check alone. A missing record stops the whole dialog here and not
            // later, when the choice is turned into records.
            session_->get_record(type, name);  // fails with a description when it is gone
            dialog::AssociationRow row{type, name, {}, true};
            row.cells = cells_of(type, name, def, shown);
            request.rows.push_back(std::move(row));
        }
        return request;
    }

    // The shown columns of one record, through the associated-records query when
    // it is over the same type, else through the main one.
    std::vector<std::string> cells_of(const std::string& type, const std::string& name, const QueryDef& def,
                                      const std::vector<std::size_t>& shown) {
        // Sized to the shown columns from the start, so the row lines up with the headings even
        // when its cells stay blank. With two columns shown, a record of another type gets two
        // empty cells, as the query's columns need not exist for it.
        std::vector<std::string> cells(shown.size());
        if (type != def.record_type) return cells;
        QueryDef one = def;
        one.filters.push_back(QueryFilter{kOperatorAnd, {{kIdField, kCompareEqual, name}}});
        QueryResult r = session_->run(one);
        if (!r.rows.empty())
            for (std::size_t i = 0; i < shown.size(); ++i) cells[i] = r.rows[0][shown[i]];
        return cells;
    }

    std::shared_ptr<Session> session_;
    std::string help_root_, help_topic_, record_type_, title_;
    std::shared_ptr<QueryState> query_;
    std::shared_ptr<QueryState> associate_query_;  // accepted; the list comes from query_
    // Parallel lists: the name and the type at the same index describe one record.
    std::vector<std::string> associated_names_, associated_types_;
    std::vector<std::shared_ptr<Record>> chosen_;
};

}  // namespace

HRESULT make_dialog(std::shared_ptr<Session> session, ITvAssociateDialog** out) {
    return create<CAssociateDialog>(out, std::move(session));
}

}  // namespace tavrel::automation
