// Update requests: kinds, change bits and converting copies.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mxl/mxl_update.h"

namespace {

// Checks update requests from their class kind down to single fields. every_class() builds one
// fresh, unchanged request for each of eight classes, and the first test pairs that list by index
// with its kinds array, so a class added to one needs its kind at the same place in the other. The
// later tests set fields and watch which level of change bits answers, then convert requests
// between classes and check which fields arrive.
std::vector<std::unique_ptr<MXL_Update>> every_class() {
    std::vector<std::unique_ptr<MXL_Update>> all;
    all.push_back(std::make_unique<MXL_VobObjectUpdate>());
    all.push_back(std::make_unique<MXL_NamedObjUpdate>());
    all.push_back(std::make_unique<MXL_TypeObjUpdate>());
    all.push_back(std::make_unique<MXL_BranchTypeUpdate>());
    all.push_back(std::make_unique<MXL_LabelTypeUpdate>());
    all.push_back(std::make_unique<MXL_ElementTypeUpdate>());
    all.push_back(std::make_unique<MXL_AttributeTypeUpdate>());
    all.push_back(std::make_unique<MXL_HyperlinkTypeUpdate>());
    return all;
}

TEST(Update, KindsAndIsA) {
    const int kinds[] = {1, 2, 3, 5, 6, 7, 8, 9};
    auto all = every_class();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const MXL_Update& update = *all[i];
        EXPECT_EQ(update.kind(), kinds[i]);
        EXPECT_FALSE(update.has_changes());
        EXPECT_FALSE(update.is_a(4));
        EXPECT_FALSE(update.is_a(10));
        for (int k : {1, 2, 3, 5, 6, 7, 8, 9}) {
            // Kinds 1 to 3 form a chain and the higher kinds sit side by side on top of 3. So kind
            // 7 answers true for 1, 2, 3 and 7 but not for 6, while kind 2 answers true for 1 and
            // 2 only.
            bool expected = k == kinds[i] || (k <= 3 && k <= std::min(kinds[i], 3));
            EXPECT_EQ(update.is_a(k), expected) << "class of kind " << kinds[i] << ", is_a(" << k << ")";
        }
    }
}

TEST(Update, SettersMarkTheirLevel) {
    MXL_ElementTypeUpdate element;
    element.set_merge_type(2);
    // Setting the same field twice must leave its bit set; a setter that toggled the bit would
    // clear it here.
    element.set_merge_type(2);
    EXPECT_TRUE(element.has_merge_type());
    EXPECT_TRUE(element.has_type_changes());
    EXPECT_FALSE(element.has_occurs());

    MXL_TypeObjUpdate type;
    type.set_globalness(1);
    EXPECT_TRUE(type.has_type_changes());
    EXPECT_TRUE(type.has_changes());
    EXPECT_EQ(type.type_changes(), MXL_TypeObjUpdate::kGlobalness);

    MXL_VobObjectUpdate object;
    object.set_comment(GCL_String("c"));
    EXPECT_TRUE(object.has_changes());
    EXPECT_FALSE(object.has_protection_changes());
    // A default-constructed group still counts as a change, because the call to the setter is what
    // marks the field, not its value.
    object.set_group(GCL_OSGroup());
    EXPECT_TRUE(object.has_protection_changes());

    // Only a name: changes, but none at type level.
    MXL_LabelTypeUpdate label;
    label.set_name(GCL_String("REL1"));
    EXPECT_TRUE(label.has_changes());
    EXPECT_FALSE(label.has_type_changes());
}

TEST(Update, ConvertingKeepsTheSharedLevels) {
    MXL_TypeObjUpdate type;
    type.set_globalness(1);
    MXL_ElementTypeUpdate as_element(type);
    EXPECT_TRUE(as_element.has_globalness());
    EXPECT_EQ(as_element.globalness(), 1);
    EXPECT_EQ(as_element.type_changes(), MXL_TypeObjUpdate::kGlobalness);
    EXPECT_FALSE(as_element.has_merge_type());

    MXL_AttributeTypeUpdate attribute;
    attribute.set_comment(GCL_String("why"));
    attribute.set_owner(GCL_OSUser());
    attribute.set_name(GCL_String("Size"));
    attribute.set_occurs(2);
    attribute.set_info(MXL_AttributeTypeInfo(1, "0", nullptr, false, nullptr, false, gcl_empty_handle_list));
    // Both classes share the levels up to occurs, so those fields cross over. The attribute info
    // has no counterpart here, and the hyperlink's own fields start out unset.
    MXL_HyperlinkTypeUpdate as_hyperlink(attribute);
    EXPECT_STREQ(as_hyperlink.comment().c_str(), "why");
    EXPECT_TRUE(as_hyperlink.has_owner());
    EXPECT_STREQ(as_hyperlink.name().c_str(), "Size");
    EXPECT_EQ(as_hyperlink.occurs(), 2);
    EXPECT_FALSE(as_hyperlink.has_attribute_types());
    EXPECT_FALSE(as_hyperlink.has_from_occurs());
    // The cast picks the converting constructor instead of the copy constructor, so the info has
    // to be carried over through a base-class reference.
    MXL_AttributeTypeUpdate back(static_cast<const MXL_Update&>(attribute));
    ASSERT_TRUE(back.has_info());
    EXPECT_STREQ(back.info().default_text()->c_str(), "0");

    MXL_HyperlinkTypeUpdate hyperlink;
    GCL_HandleList types(2);
    types.append(GCL_String("stand-in for a type handle"));
    hyperlink.set_attribute_types(types);
    hyperlink.set_to_occurs(1);
    MXL_HyperlinkTypeUpdate copy(static_cast<const MXL_Update&>(hyperlink));
    // Emptying the caller's list afterwards shows that the copied request does not depend on it:
    // one entry must remain.
    types.clear();
    EXPECT_EQ(copy.attribute_types().Length(), 1u);
    EXPECT_EQ(copy.to_occurs(), 1);

    // A request of a lower level converted upwards keeps what it has.
    MXL_VobObjectUpdate object;
    object.set_comment(GCL_String("only"));
    MXL_BranchTypeUpdate branch(object);
    EXPECT_STREQ(branch.comment().c_str(), "only");
    EXPECT_FALSE(branch.has_type_changes());
    EXPECT_TRUE(branch.has_changes());
}

}  // namespace
