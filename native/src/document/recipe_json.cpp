/*
 * Converts a ProjectRecipe to pretty-printed JSON and back, and computes how long the written text
 * will be. Writing walks the stack and then each operation, with keys in a fixed order. Reading is
 * driven by tables of Field entries, each a key, whether it is required and a lambda that stores
 * into the record being built. read_record accepts a record either as an object in any member
 * order or as an array in table order. Operations are tagged by a "type" member that may appear
 * anywhere in the object, so the other members are remembered by position and replayed once the
 * tag names the variant.
 */
#include "document/recipe_json.h"

#include "io/json_reader.h"
#include "io/json_writer.h"

#include <functional>
#include <optional>
#include <span>

namespace brakmor {

using json::Kind;
using json::Number;
using json::Reader;

namespace {

// --- writing ---

void write_stack(json::PrettyWriter& w, const StackRecipe& s) {
    // Keys are written in the order of read_stack's field table, and every optional member is
    // written too.
    w.begin_object();
    w.key("width_mm");
    w.value_real(s.width_mm);
    w.key("length_mm");
    w.value_real(s.length_mm);
    w.key("layers");
    w.value_unsigned(s.layers);
    w.key("layer_thickness_mm");
    w.value_real(s.layer_thickness_mm);
    w.key("nx");
    w.value_unsigned(s.nx);
    w.key("ny");
    w.value_unsigned(s.ny);
    w.key("nz");
    w.value_unsigned(s.nz);
    w.key("layer_defs");
    w.begin_array();
    for (const StackLayerRecipe& layer : s.layer_defs) {
        w.begin_object();
        w.key("thickness_mm");
        w.value_real(layer.thickness_mm);
        w.key("material_id");
        w.value_unsigned(layer.material_id);
        w.end_object();
    }
    w.end_array();
    w.key("matrix_cols");
    w.value_unsigned(s.matrix_cols);
    w.key("matrix_rows");
    w.value_unsigned(s.matrix_rows);
    w.key("cell_thickness_mm");
    w.value_real(s.cell_thickness_mm);
    w.key("cells");
    w.begin_array();
    for (uint8_t c : s.cells)
        w.value_unsigned(c);
    w.end_array();
    w.end_object();
}

void write_dims(json::PrettyWriter& w, uint32_t nx, uint32_t ny, uint32_t nz) {
    w.key("nx");
    w.value_unsigned(nx);
    w.key("ny");
    w.value_unsigned(ny);
    w.key("nz");
    w.value_unsigned(nz);
}

void write_op(json::PrettyWriter& w, const RecipeOp& op) {
    w.begin_object();
    w.key("type");
    // The tag is written first, though the reader takes it in any position.
    if (const auto* t = std::get_if<TwistOp>(&op)) {
        w.value_string("twist");
        w.key("turns");
        w.value_real(t->turns);
        write_dims(w, t->nx, t->ny, t->nz);
    } else if (const auto* b = std::get_if<BevelOp>(&op)) {
        w.value_string("bevel");
        w.key("axis");
        w.value_unsigned(b->axis);
        w.key("side_a_thickness_mm");
        w.value_real(b->side_a_thickness_mm);
        w.key("side_b_thickness_mm");
        w.value_real(b->side_b_thickness_mm);
        write_dims(w, b->nx, b->ny, b->nz);
    } else {
        const auto& s = std::get<SandCoreOp>(op);
        w.value_string("sandCore");
        w.key("core_x_mm");
        w.value_real(s.core_x_mm);
        w.key("core_y_mm");
        w.value_real(s.core_y_mm);
        write_dims(w, s.nx, s.ny, s.nz);
    }
    w.end_object();
}

// --- reading ---

[[noreturn]] void fail_type(Reader& r, std::string_view expected) {
    const std::string found = r.describe_next();
    r.fail("invalid type: " + found + ", expected " + std::string(expected));
}

double read_f64(Reader& r) {
    // Any number form is accepted; an unsigned or signed integer is converted to double.
    if (r.peek() != Kind::Number)
        fail_type(r, "f64");
    const Number n = r.read_number();
    switch (n.form) {
    case Number::Form::Unsigned:
        return static_cast<double>(n.u);
    case Number::Form::Signed:
        return static_cast<double>(n.i);
    case Number::Form::Real:
        return n.real;
    }
    // Reached only if form holds none of the three values.
    return 0.0;
}

// Only plain integers in range: a fraction or an exponent is a type error, a sign or excess a value error.
uint64_t read_unsigned(Reader& r, uint64_t max, std::string_view name) {
    if (r.peek() != Kind::Number)
        fail_type(r, name);
    // The start is kept so that, for a real, the reader goes back and the type error describes
    // that number rather than what follows it.
    const size_t start = r.offset();
    const Number n = r.read_number();
    if (n.form == Number::Form::Real) {
        r.seek(start);
        fail_type(r, name);
    }
    // For example, -3 read as u32 fails with "invalid value: integer `-3`, expected u32", and 256
    // read as u8 fails the same way through the check below.
    if (n.form == Number::Form::Signed && n.i < 0)
        r.fail("invalid value: integer `" + std::to_string(n.i) + "`, expected " + std::string(name));
    const uint64_t v = n.form == Number::Form::Signed ? static_cast<uint64_t>(n.i) : n.u;
    if (v > max)
        r.fail("invalid value: integer `" + std::to_string(v) + "`, expected " + std::string(name));
    return v;
}

uint32_t read_u32(Reader& r) {
    // The cast keeps the value whole, since read_unsigned refused anything above 0xFFFFFFFF.
    return static_cast<uint32_t>(read_unsigned(r, 0xFFFFFFFFu, "u32"));
}
uint8_t read_u8(Reader& r) {
    return static_cast<uint8_t>(read_unsigned(r, 0xFF, "u8"));
}

template <class Element> void read_sequence(Reader& r, Element&& element) {
    if (r.peek() != Kind::Array)
        fail_type(r, "a sequence");
    // element is called once per array element and must read it; an empty array never calls it.
    r.begin_array();
    while (r.next_element())
        element();
}

// The lambda writes straight into a local of the function that builds the table, so a table is
// used only while that local lives.
struct Field {
    const char* name;
    bool required;
    std::function<void(Reader&)> read;
};

// expected goes into type errors, and length into the error for an array with too few elements.
struct RecordText {
    const char* expected; // "struct StackRecipe"
    const char* length;   // "struct StackRecipe with 12 elements"
};

// The first field with that name, or -1 for a key the table does not know.
int field_index(std::span<const Field> fields, std::string_view key) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (key == fields[i].name)
            return static_cast<int>(i);
    return -1;
}

// Only the first missing required field, in table order, is reported.
void check_missing(Reader& r, std::span<const Field> fields, const std::vector<bool>& seen) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].required && !seen[i])
            r.fail("missing field `" + std::string(fields[i].name) + "`");
}

// The fields of an array-form record in declared order; optional trailing ones may be left off.
void read_field_array(Reader& r, std::span<const Field> fields, const char* length_text) {
    // For example, a stack array of 5 elements stops at index 5, "ny", which is required, and
    // fails with "invalid length 5, expected struct StackRecipe with 12 elements"; one of 7 ends
    // at "layer_defs", which is optional, and is accepted.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!r.next_element()) {
            if (fields[i].required)
                r.fail("invalid length " + std::to_string(i) + ", expected " + length_text);
            return;
        }
        fields[i].read(r);
    }
    // An array with more elements than the table has fields fails.
    if (r.next_element())
        r.fail("trailing characters");
}

// A record given as an object (members in any order, unknown keys skipped) or as an array.
void read_record(Reader& r, const RecordText& text, std::span<const Field> fields) {
    const Kind k = r.peek();
    if (k == Kind::Array) {
        r.begin_array();
        read_field_array(r, fields, text.length);
        return;
    }
    if (k != Kind::Object)
        fail_type(r, text.expected);
    r.begin_object();
    std::vector<bool> seen(fields.size(), false);
    std::string key;
    while (r.next_member(key)) {
        const int i = field_index(fields, key);
        // Unknown keys are skipped with their whole value.
        if (i < 0) {
            r.skip_value();
            continue;
        }
        // A repeated known key fails before its value is read a second time.
        if (seen[static_cast<size_t>(i)])
            r.fail("duplicate field `" + json::escape_controls(key) + "`");
        seen[static_cast<size_t>(i)] = true;
        fields[static_cast<size_t>(i)].read(r);
    }
    // Missing fields are checked once the object has ended, after every member was read.
    check_missing(r, fields, seen);
}

StackLayerRecipe read_layer(Reader& r) {
    StackLayerRecipe layer;
    const Field fields[] = {
        {"thickness_mm", true, [&](Reader& q) { layer.thickness_mm = read_f64(q); }},
        {"material_id", true, [&](Reader& q) { layer.material_id = read_u8(q); }},
    };
    read_record(r, {"struct StackLayerRecipe", "struct StackLayerRecipe with 2 elements"}, fields);
    return layer;
}

StackRecipe read_stack(Reader& r) {
    StackRecipe s;
    // The fields from layer_defs on are optional; one left out keeps the value StackRecipe is
    // constructed with.
    const Field fields[] = {
        {"width_mm", true, [&](Reader& q) { s.width_mm = read_f64(q); }},
        {"length_mm", true, [&](Reader& q) { s.length_mm = read_f64(q); }},
        {"layers", true, [&](Reader& q) { s.layers = read_u32(q); }},
        {"layer_thickness_mm", true, [&](Reader& q) { s.layer_thickness_mm = read_f64(q); }},
        {"nx", true, [&](Reader& q) { s.nx = read_u32(q); }},
        {"ny", true, [&](Reader& q) { s.ny = read_u32(q); }},
        {"nz", true, [&](Reader& q) { s.nz = read_u32(q); }},
        {"layer_defs", false,
         [&](Reader& q) { read_sequence(q, [&] { s.layer_defs.push_back(read_layer(q)); }); }},
        {"matrix_cols", false, [&](Reader& q) { s.matrix_cols = read_u32(q); }},
        {"matrix_rows", false, [&](Reader& q) { s.matrix_rows = read_u32(q); }},
        {"cell_thickness_mm", false, [&](Reader& q) { s.cell_thickness_mm = read_f64(q); }},
        {"cells", false, [&](Reader& q) { read_sequence(q, [&] { s.cells.push_back(read_u8(q)); }); }},
    };
    read_record(r, {"struct StackRecipe", "struct StackRecipe with 12 elements"}, fields);
    return s;
}

// The variant's own fields, writing into op (which already holds the variant).
std::vector<Field> variant_fields(RecipeOp& op, RecordText& text) {
    // dims builds the three grid fields each variant ends with, bound to the chosen variant's nx,
    // ny and nz.
    auto dims = [](uint32_t& nx, uint32_t& ny, uint32_t& nz) {
        return std::vector<Field>{
            {"nx", true, [&nx](Reader& q) { nx = read_u32(q); }},
            {"ny", true, [&ny](Reader& q) { ny = read_u32(q); }},
            {"nz", true, [&nz](Reader& q) { nz = read_u32(q); }},
        };
    };
    // The lambdas hold pointers into the alternative op holds now, so op must keep that
    // alternative, in place, while the fields are read.
    std::vector<Field> fields;
    if (auto* t = std::get_if<TwistOp>(&op)) {
        text = {"struct variant RecipeOp::Twist", "struct variant RecipeOp::Twist with 4 elements"};
        fields.push_back({"turns", true, [t](Reader& q) { t->turns = read_f64(q); }});
        for (Field& f : dims(t->nx, t->ny, t->nz))
            fields.push_back(std::move(f));
    } else if (auto* b = std::get_if<BevelOp>(&op)) {
        text = {"struct variant RecipeOp::Bevel", "struct variant RecipeOp::Bevel with 6 elements"};
        fields.push_back({"axis", true, [b](Reader& q) { b->axis = read_u32(q); }});
        fields.push_back(
            {"side_a_thickness_mm", true, [b](Reader& q) { b->side_a_thickness_mm = read_f64(q); }});
        fields.push_back(
            {"side_b_thickness_mm", true, [b](Reader& q) { b->side_b_thickness_mm = read_f64(q); }});
        for (Field& f : dims(b->nx, b->ny, b->nz))
            fields.push_back(std::move(f));
    } else {
        auto* s = std::get_if<SandCoreOp>(&op);
        text = {"struct variant RecipeOp::SandCore", "struct variant RecipeOp::SandCore with 5 elements"};
        fields.push_back({"core_x_mm", true, [s](Reader& q) { s->core_x_mm = read_f64(q); }});
        fields.push_back({"core_y_mm", true, [s](Reader& q) { s->core_y_mm = read_f64(q); }});
        for (Field& f : dims(s->nx, s->ny, s->nz))
            fields.push_back(std::move(f));
    }
    return fields;
}

// The returned operation is default-constructed; its values are filled afterwards through the
// table variant_fields builds for it.
RecipeOp read_tag(Reader& r) {
    if (r.peek() != Kind::String)
        fail_type(r, "variant identifier");
    const std::string tag = r.read_string();
    if (tag == "twist")
        return TwistOp{};
    if (tag == "bevel")
        return BevelOp{};
    if (tag == "sandCore")
        return SandCoreOp{};
    r.fail("unknown variant `" + json::escape_controls(tag) +
           "`, expected one of `twist`, `bevel`, `sandCore`");
}

// The tag may stand anywhere among the members, so the other values are held (as positions in the
// text) until the object ends and read afterwards; their errors point at the object's end.
RecipeOp read_op_object(Reader& r) {
    r.begin_object();
    std::optional<RecipeOp> op;
    // A member's key and the offset where its value starts.
    struct Held {
        std::string key;
        size_t offset;
    };
    std::vector<Held> held;
    std::string key;
    while (r.next_member(key)) {
        // The tag is read in place; a second "type" fails at once.
        if (key == "type") {
            if (op)
                r.fail("duplicate field `type`");
            op = read_tag(r);
            continue;
        }
        // For example, in {"nx":4,"type":"twist",...} the value 4 is remembered at its offset and
        // skipped, then read as the twist's nx after the object ends.
        held.push_back({key, r.offset()});
        r.skip_value();
    }
    if (!op)
        r.fail("missing field `type`");
    // The offset just past the object's end, where reading continues once the held values are
    // read.
    const size_t end = r.offset();
    RecordText text{};
    const std::vector<Field> fields = variant_fields(*op, text);
    std::vector<bool> seen(fields.size(), false);
    r.pin_errors_at(end);
    for (const Held& h : held) {
        const int i = field_index(fields, h.key);
        // Held keys the variant does not know are ignored, as read_record skips them.
        if (i < 0)
            continue;
        if (seen[static_cast<size_t>(i)])
            r.fail("duplicate field `" + json::escape_controls(h.key) + "`");
        seen[static_cast<size_t>(i)] = true;
        r.seek(h.offset);
        fields[static_cast<size_t>(i)].read(r);
    }
    check_missing(r, fields, seen);
    // Errors stop being pinned only after check_missing, so a missing field is also reported at
    // the object's end.
    r.unpin_errors();
    // Reading continues after the object, not after the last held value.
    r.seek(end);
    return *op;
}

RecipeOp read_op(Reader& r) {
    const Kind k = r.peek();
    if (k == Kind::Object)
        return read_op_object(r);
    if (k != Kind::Array)
        fail_type(r, "internally tagged enum RecipeOp");
    // In array form the tag comes first, then the variant's fields in table order, e.g. ["bevel",
    // 0, 1.0, 2.0, 8, 8, 8].
    r.begin_array();
    if (!r.next_element())
        r.fail("missing field `type`");
    RecipeOp op = read_tag(r);
    RecordText text{};
    const std::vector<Field> fields = variant_fields(op, text);
    read_field_array(r, fields, text.length);
    return op;
}

} // namespace

// Members are written as version, stack, ops, the order in which parse_project_recipe's table
// lists them.
std::string write_project_recipe(const ProjectRecipe& recipe) {
    json::PrettyWriter w;
    w.begin_object();
    w.key("version");
    w.value_unsigned(recipe.version);
    w.key("stack");
    write_stack(w, recipe.stack);
    w.key("ops");
    w.begin_array();
    for (const RecipeOp& op : recipe.ops)
        write_op(w, op);
    w.end_array();
    w.end_object();
    return w.take();
}

uint64_t stack_bytes(const StackRecipe& stack) {
    // A whole document with version 1, this stack and an empty ops list, the base that
    // document_bytes adds operations to.
    return write_project_recipe({1, stack, {}}).size();
}

// An operation written where it follows another in the list: its element and the separator before it.
uint64_t op_bytes(const RecipeOp& op) {
    json::PrettyWriter w = json::PrettyWriter::continuing(2);
    write_op(w, op);
    return w.text().size();
}

// A list that is not empty loses its first separator (1 byte) and closes on a line of its own instead
// of right after "[" (3 bytes).
uint64_t document_bytes(uint64_t stack_bytes, uint64_t ops_bytes, size_t op_count) {
    // For example, a stack document of 500 bytes and two operations of 120 bytes each give 500 +
    // 240 + 2 = 742 bytes; with no operations it stays 500.
    return op_count == 0 ? stack_bytes : stack_bytes + ops_bytes + 2;
}

ProjectRecipe parse_project_recipe(std::string_view text) {
    Reader r(text);
    ProjectRecipe doc;
    // version is stored as read; its value is not checked here.
    const Field fields[] = {
        {"version", true, [&](Reader& q) { doc.version = read_u32(q); }},
        {"stack", true, [&](Reader& q) { doc.stack = read_stack(q); }},
        {"ops", true, [&](Reader& q) { read_sequence(q, [&] { doc.ops.push_back(read_op(q)); }); }},
    };
    read_record(r, {"struct ProjectRecipe", "struct ProjectRecipe with 3 elements"}, fields);
    r.finish();
    return doc;
}

} // namespace brakmor
