/*
 * Carries a command line through tokenizing and parsing to a Runner, which applies it to the VOBs
 * its operands name. The Runner lives for one command: it opens a transaction for a VOB when the
 * first operand in it comes up, works through the operands in order and commits after the last.
 * Inner steps report trouble by throwing Error, which run() turns into a result code and a
 * message. Faults in the line itself are answered before a Runner exists, so they touch no VOB.
 */
#include "morvex/cmd/interpreter.h"

#include "morvex/cmd/tokenizer.h"
#include "morvex/cmd/trigger_terms.h"
#include "morvex/store/names.h"
#include "morvex/store/sqlite.h"
#include "morvex/store/status.h"
#include "morvex/store/store.h"

#include <algorithm>
#include <map>
#include <memory>

namespace morvex::cmd {

namespace {

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

// "trigger type" -> "Trigger type" for the start of a message.
std::string capitalised(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

class Runner {
public:
    Runner(Store& store, const Command& command) : store_(store), command_(command) {}

    // Every operand of the command, each VOB's changes in one transaction
    // that is committed only when every operand succeeded.
    CommandResult run() {
        try {
            for (const TypeOperand& operand : command_.operands) one(operand);
            for (auto& [vob, transaction] : transactions_) transaction->commit();
        } catch (const Error& e) {
            // Dropping the transactions uncommitted gives up what earlier operands changed. The
            // output is cleared as well, so an lstype that fails on its second operand does not
            // list the first.
            transactions_.clear();
            result_.code = e.code();
            result_.output.clear();
            result_.messages.push_back(e.what());
        }
        return result_;
    }

private:
    Vob& vob_of(const TypeOperand& operand) {
        std::string tag;
        try {
            // The tag is brought to its canonical form for the lookup, but messages quote it as
            // the user wrote it.
            tag = names::canonical_vob_tag(operand.vob);
        } catch (const Error&) {
            fail(kBadName, "Malformed VOB tag " + in_quotes(operand.vob) + ".");
        }
        if (!store_.find_vob_tag(tag)) fail(kNotFound, "Unable to find VOB " + in_quotes(operand.vob) + ".");
        return store_.vob(tag);
    }

    [[noreturn]] void type_missing(const TypeOperand& operand) {
        fail(kNotFound, capitalised(mtype_name(operand.meta_type)) + " not found: " + in_quotes(operand.name) + ".");
    }

    void one(const TypeOperand& operand) {
        Vob& vob = vob_of(operand);
        // The map yields an empty pointer the first time a VOB comes up, and only then is a
        // transaction opened; later operands in the same VOB share it. It must be open before the
        // changes below, or they would not be undone with the rest.
        auto& transaction = transactions_[&vob];
        if (!transaction) transaction = std::make_unique<sql::Transaction>(vob.db());
        auto existing = vob.find_type(operand.meta_type, operand.name);
        EventInfo event = EventInfo::current(command_.comment.value_or(std::string()));
        switch (command_.verb) {
        case CommandVerb::Lstype:
            if (!existing) type_missing(operand);
            result_.output.push_back(std::string(mtype_kind_word(operand.meta_type)) + ":" + operand.name + "@" +
                                     operand.vob);
            break;
        case CommandVerb::Rmtype:
            if (!existing) type_missing(operand);
            // The uses go before the type itself, while its record and dbid still stand for
            // something in the VOB.
            if (command_.rmall) remove_uses(vob, *existing, event);
            vob.remove_type(existing->dbid(), event);
            break;
        default: {
            // The five commands that make types share this branch. Without -replace the type must
            // be absent, else kDuplicate; with it the type must be present, else kNotFound.
            if (existing && !command_.replace)
                fail(kDuplicate, capitalised(mtype_name(operand.meta_type)) + " already exists: " +
                                     in_quotes(operand.name) + ".");
            if (!existing && command_.replace) type_missing(operand);
            // Starting from the stored record keeps its dbid and whatever is not set below. The
            // comment is not kept: a redefinition without -c empties it. In the same way, mkhltype
            // -replace without -shared sets master_kind to 0.
            TypeRecord record = existing ? *existing : TypeRecord{};
            record.object.mtype = operand.meta_type;
            record.object.name = operand.name;
            record.comment = command_.comment.value_or(std::string());
            if (command_.verb == CommandVerb::Mkhltype) record.master_kind = command_.shared ? 1 : 0;
            if (command_.verb == CommandVerb::Mktrtype) record.trigger = definition(vob);
            if (existing) vob.redefine_type(record, event);
            else vob.create_type(record, event);
            break;
        }
        }
    }

    TriggerTypeDef definition(Vob& vob) {
        const TriggerSpec& spec = command_.trigger;
        TriggerTypeDef def;
        def.first_flag = spec.preop;
        def.second_flag = spec.all;
        def.first_value = kElementTriggerKind;
        def.operations = spec.operations;
        // std::unique drops only neighbours that are equal, so the sort must come first:
        // checkout,checkin,checkout is 3, 4, 3, then 3, 3, 4, and ends as 3, 4.
        std::sort(def.operations.begin(), def.operations.end());
        def.operations.erase(std::unique(def.operations.begin(), def.operations.end()), def.operations.end());
        for (const ParsedAction& action : spec.actions)
            def.actions.push_back(TriggerAction{static_cast<int>(action.kind), action.text});
        // Names are resolved in the VOB of the trigger type and stored as dbids. One unknown name
        // fails the whole command. The calls below keep branch types ahead of element types.
        auto restrict = [&](int mtype, const std::vector<std::string>& names) {
            for (const std::string& name : names) {
                auto type = vob.find_type(mtype, name);
                if (!type)
                    fail(kNotFound, capitalised(mtype_name(mtype)) + " not found: " + in_quotes(name) + ".");
                def.restrictions.push_back(TriggerRestriction{mtype, type->dbid()});
            }
        };
        restrict(kMtBranchType, spec.branch_types);
        restrict(kMtElementType, spec.element_types);
        return def;
    }

    // -rmall: the objects that use the type go first (hyperlinks of a
    // hyperlink type, labels of a label type, attachments of a trigger type).
    void remove_uses(Vob& vob, const TypeRecord& type, const EventInfo& event) {
        if (type.object.mtype == kMtHyperlinkType) {
            IdPage page;
            do {
                // Each round asks from 0 again, since the links of the page before have been
                // removed; the loop ends when none is left.
                page = vob.hyperlinks_of_type(type.dbid(), 0, 256);
                for (std::int64_t id : page.ids) vob.remove_hyperlink(id, event);
            } while (!page.ids.empty());
            return;
        }
        // For the other kinds nothing is removed here, and remove_type alone decides their case.
        if (type.object.mtype != kMtLabelType && type.object.mtype != kMtTriggerType) return;
        for (const ElementRecord& element : vob.elements()) {
            if (type.object.mtype == kMtTriggerType) {
                // Only elements that have the trigger type attached are touched.
                auto attached = vob.attached_triggers(element.dbid);
                if (std::find(attached.begin(), attached.end(), type.dbid()) != attached.end())
                    vob.detach_trigger(element.dbid, type.dbid(), event);
                continue;
            }
            for (const VersionRecord& version : vob.versions(element.dbid))
                for (const LabelRecord& label : vob.labels(version.dbid))
                    if (label.lbtype == type.dbid()) vob.remove_label(version.dbid, type.dbid(), event);
        }
    }

    Store& store_;
    const Command& command_;
    CommandResult result_;
    // One open transaction for each VOB named so far, held until run() commits or clears them.
    std::map<Vob*, std::unique_ptr<sql::Transaction>> transactions_;
};

}  // namespace

Interpreter::Interpreter(Store& store) : store_(store) {}

CommandResult Interpreter::execute(const std::string& line) {
    CommandResult result;
    auto tokens = tokenize(line);
    if (!tokens.ok()) {
        result.code = kFailed;
        result.messages.push_back(tokens.error);
        return result;
    }
    auto parsed = parse_command(tokens.words);
    if (!parsed.command) {
        result.code = kFailed;
        result.messages.push_back(parsed.error);
        return result;
    }
    return execute(*parsed.command);
}

CommandResult Interpreter::execute(const Command& command) { return Runner(store_, command).run(); }

}  // namespace morvex::cmd
