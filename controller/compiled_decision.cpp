#include "controller/compiled_decision.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(EVOBALL_COMPILED_DECISIONS) && defined(__x86_64__)
#define EVOBALL_CAN_COMPILE 1
#include <sys/mman.h>

#include <xbyak/xbyak.h>
#include <xbyak/xbyak_util.h>
#else
#define EVOBALL_CAN_COMPILE 0
#endif

namespace evoball {

#if EVOBALL_CAN_COMPILE

namespace {

// Executable memory, taken from the system in chunks and handed out to
// compiled decisions; a chunk goes back once no decision in it is used.
constexpr std::size_t chunkBytes = std::size_t{1} << 20;

struct CodeChunk {
    std::uint8_t* base = nullptr;
    ~CodeChunk() {
        if (base) munmap(base, chunkBytes);
    }
};

class CodeMemory {
public:
    // Copies the code into executable memory; the pointer keeps it there.
    std::shared_ptr<const void> place(const std::uint8_t* code, std::size_t size,
                                      const std::uint8_t*& at) {
        const std::lock_guard lock(mutex);
        size = (size + 63) & ~std::size_t{63};
        if (!chunk || used + size > chunkBytes) {
            if (size > chunkBytes) return nullptr;
            void* memory = mmap(nullptr, chunkBytes, PROT_READ | PROT_WRITE | PROT_EXEC,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED) return nullptr;
            chunk = std::make_shared<CodeChunk>();
            chunk->base = static_cast<std::uint8_t*>(memory);
            used = 0;
        }
        std::uint8_t* target = chunk->base + used;
        std::memcpy(target, code, size);
        used += size;
        at = target;
        return std::shared_ptr<const void>(chunk, target);
    }

private:
    std::mutex mutex;
    std::shared_ptr<CodeChunk> chunk;
    std::size_t used = 0;
};

CodeMemory& codeMemory() {
    static CodeMemory memory;
    return memory;
}

// Value numbers of the generated code: the planned values' numbering
// (feature_plan.hpp) for the entries, positions and slots, then the view's
// velocities and the field's extents and centre.
constexpr int velocityValue = plannedValueCount;  // self vx, vy, opponent, ball
constexpr int widthValue = velocityValue + 6;
constexpr int heightValue = widthValue + 1;
constexpr int centreXValue = heightValue + 1;
constexpr int centreYValue = centreXValue + 1;
constexpr int valueCount = centreYValue + 1;
static_assert(valueCount == compiledScratchCount);

// The bodies, as a decision's arguments number them.
enum BodyArgument { selfBody, opponentBody, ballBody };
constexpr int positionOf(int body, int axis) { return firstPositionValue + 2 * body + axis; }
constexpr int velocityOf(int body, int axis) { return velocityValue + 2 * body + axis; }

// Registers: the force's sum in xmm0 and xmm1, two temporaries, and the rest
// a cache of values, each of which also lies in memory (its input, constant
// or scratch place), so that a register can be reused at any time.
constexpr int firstCacheRegister = 2;
constexpr int cacheRegisterCount = 12;

struct RegisterState {
    std::array<int, cacheRegisterCount> holds{};
    std::array<std::uint32_t, cacheRegisterCount> lastUse{};
};

using ReadBack = std::array<bool, valueCount>;
struct TooManyConstants {};

class DecisionCompiler : public Xbyak::CodeGenerator {
public:
    DecisionCompiler(std::uint8_t* buffer, std::size_t size, double* constantTable, bool useAvx)
        : Xbyak::CodeGenerator(size, buffer), constants(constantTable), avx(useAvx) {
        constants[0] = std::bit_cast<double>(std::uint64_t{1} << 63);
        constants[1] = 0.0;
    }

    // Appends the decision of one side; returns its offset in the code.
    // stores: the values to store in scratch, which a dry pass found read
    // back (readBackOf); none for the dry pass itself, which emits nothing.
    std::size_t emitSide(const DecisionPlan& plan, bool isRed, const ReadBack* stores);
    const ReadBack& readBackOf() const { return readBack; }

private:
    enum class Kind { input, constant, scratch };
    struct Value {
        Kind kind = Kind::scratch;
        const Xbyak::Reg64* base = nullptr;
        int offset = 0;
        double constant = 0.0;
        bool ready = false;
    };
    std::array<Value, valueCount> values{};
    // Values read back from their scratch place, as this pass finds them.
    // The real pass stores in scratch only the values that the dry pass
    // (which makes the same choices of registers) found read back.
    ReadBack readBack{};
    const ReadBack* stored = nullptr;
    RegisterState state;
    std::uint32_t clock = 0;
    bool red = true;
    // The constants the code reads, through constantsArg: the sign mask
    // (two doubles, for xorpd), then each other value once.
    double* constants;
    int constantCount = 2;
    // A pass that only finds the values read back: it emits nothing.
    bool dry = false;
    // Whether the code uses the AVX (VEX) forms of the same instructions,
    // whose separate destination saves the copies of the two-operand forms.
    bool avx = false;

    const Xbyak::Reg64& selfArg = rdi;
    const Xbyak::Reg64& ballArg = rsi;
    const Xbyak::Reg64& opponentArg = rdx;
    const Xbyak::Reg64& forceArg = rcx;
    const Xbyak::Reg64& scratchArg = r8;
    // The width and height come in xmm0 and xmm1 and are stored in scratch
    // first, where they are read as inputs.
    const Xbyak::Reg64& constantsArg = rax;

    static Xbyak::Xmm cacheRegister(int i) { return Xbyak::Xmm(firstCacheRegister + i); }

    // Where each constant lies, by its bits, in an open-addressed table.
    std::array<std::uint64_t, 512> constantBits{};
    std::array<std::int16_t, 512> constantIndex{};

    int constantSlot(double value) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
        std::size_t h = static_cast<std::size_t>((bits * 0x9e3779b97f4a7c15ull) >> 55);
        while (constantIndex[h] != 0 && constantBits[h] != bits) h = (h + 1) % constantBits.size();
        if (constantIndex[h] == 0) {
            if (constantCount == compiledConstantCount) throw TooManyConstants();
            constantBits[h] = bits;
            constantIndex[h] = static_cast<std::int16_t>(constantCount);
            constants[constantCount++] = value;
        }
        return constantIndex[h];
    }
    Xbyak::Address constantAt(double value) { return ptr[constantsArg + 8 * constantSlot(value)]; }
    Xbyak::Address signMask() { return ptr[constantsArg]; }

    // The instructions used, emitting nothing in a dry pass; with avx, the
    // VEX form of each (the same operation), the destination repeated as
    // the first source.
#define EVOBALL_EMIT(name)                                   \
    template <class... Operand>                              \
    void name(const Operand&... operand) {                   \
        if (!dry) Xbyak::CodeGenerator::name(operand...);    \
    }
    EVOBALL_EMIT(ret)
    EVOBALL_EMIT(mov)
#undef EVOBALL_EMIT
#define EVOBALL_EMIT_MOVE(name)                                                \
    template <class To, class From>                                            \
    void name(const To& to, const From& from) {                                \
        if (dry) return;                                                       \
        if (avx) {                                                             \
            Xbyak::CodeGenerator::v##name(to, from);                           \
        } else {                                                               \
            Xbyak::CodeGenerator::name(to, from);                              \
        }                                                                      \
    }
    EVOBALL_EMIT_MOVE(movsd)
    EVOBALL_EMIT_MOVE(movapd)
    EVOBALL_EMIT_MOVE(ucomisd)
#undef EVOBALL_EMIT_MOVE
#define EVOBALL_EMIT_ARITHMETIC(name)                                          \
    template <class From>                                                      \
    void name(const Xbyak::Xmm& to, const From& from) {                        \
        if (dry) return;                                                       \
        if (avx) {                                                             \
            Xbyak::CodeGenerator::v##name(to, to, from);                       \
        } else {                                                               \
            Xbyak::CodeGenerator::name(to, from);                              \
        }                                                                      \
    }
    EVOBALL_EMIT_ARITHMETIC(subsd)
    EVOBALL_EMIT_ARITHMETIC(mulsd)
    EVOBALL_EMIT_ARITHMETIC(addsd)
    EVOBALL_EMIT_ARITHMETIC(divsd)
    EVOBALL_EMIT_ARITHMETIC(sqrtsd)
    EVOBALL_EMIT_ARITHMETIC(xorpd)
#undef EVOBALL_EMIT_ARITHMETIC
    void ja(Xbyak::Label& label) {
        if (!dry) Xbyak::CodeGenerator::ja(label, T_NEAR);
    }
    void jb(Xbyak::Label& label) {
        if (!dry) Xbyak::CodeGenerator::jb(label, T_NEAR);
    }
    void jmp(Xbyak::Label& label) {
        if (!dry) Xbyak::CodeGenerator::jmp(label, T_NEAR);
    }
    void L(Xbyak::Label& label) {
        if (!dry) Xbyak::CodeGenerator::L(label);
    }

    // Entries 10 to 12 are the view's velocities themselves.
    static int resolve(int v) {
        if (v >= entryValue(10) && v < entryValue(13)) return velocityValue + (v - entryValue(10));
        return v;
    }

    Xbyak::Address home(int v) {
        const Value& value = values[v];
        switch (value.kind) {
            case Kind::input: return ptr[*value.base + value.offset];
            case Kind::constant: return constantAt(value.constant);
            default:
                readBack[v] = true;
                return ptr[scratchArg + 8 * v];
        }
    }

    int registerOf(int v) const {
        for (int i = 0; i < cacheRegisterCount; ++i) {
            if (state.holds[i] == v) return i;
        }
        return -1;
    }

    // A cache register for the new value v: a free one, else the least
    // recently used.
    Xbyak::Xmm fresh(int v) {
        int pick = 0;
        for (int i = 0; i < cacheRegisterCount; ++i) {
            if (state.holds[i] < 0) {
                pick = i;
                break;
            }
            if (state.lastUse[i] < state.lastUse[pick]) pick = i;
        }
        state.holds[pick] = v;
        state.lastUse[pick] = ++clock;
        return cacheRegister(pick);
    }

    // In a dry pass: notes that v is read from its place.
    void readFromHome(int v) {
        if (values[v].kind == Kind::scratch) readBack[v] = true;
    }

    // Copies value v into register r.
    void load(const Xbyak::Xmm& r, int v) {
        const int i = registerOf(v);
        if (i >= 0) {
            state.lastUse[i] = ++clock;
            if (cacheRegister(i).getIdx() != r.getIdx()) movapd(r, cacheRegister(i));
        } else if (dry) {
            readFromHome(v);
        } else {
            movsd(r, home(v));
        }
    }

    // The operand by which an instruction reads value v.
    template <class Op>
    void withOperand(int v, Op&& op) {
        const int i = registerOf(v);
        if (i >= 0) {
            state.lastUse[i] = ++clock;
            op(cacheRegister(i));
        } else if (dry) {
            readFromHome(v);
        } else {
            op(home(v));
        }
    }

    void finish(int v, const Xbyak::Xmm& r) {
        if (stored && (*stored)[v]) movsd(ptr[scratchArg + 8 * v], r);
        values[v].ready = true;
    }

    enum class Op { sub, mul, add, div };
    void apply(Op op, const Xbyak::Xmm& r, int b) {
        withOperand(b, [&](const auto& operand) { emitOp(op, r, r, operand); });
    }
    // r = first op operand (the VEX form; with SSE, first is r).
    template <class Operand>
    void emitOp(Op op, const Xbyak::Xmm& r, const Xbyak::Xmm& first, const Operand& operand) {
        if (dry) return;
        if (avx) {
            switch (op) {
                case Op::sub: vsubsd(r, first, operand); break;
                case Op::mul: vmulsd(r, first, operand); break;
                case Op::add: vaddsd(r, first, operand); break;
                case Op::div: vdivsd(r, first, operand); break;
            }
            return;
        }
        switch (op) {
            case Op::sub: subsd(r, operand); break;
            case Op::mul: mulsd(r, operand); break;
            case Op::add: addsd(r, operand); break;
            case Op::div: divsd(r, operand); break;
        }
    }
    // r = a op (the operand), a read from its cache register without a
    // copy where the code is AVX; the same choices of registers as load
    // followed by the operation.
    template <class OperandOf>
    void opInto(Op op, const Xbyak::Xmm& r, int a, OperandOf&& operandOfB) {
        const int i = registerOf(a);
        if (avx && i >= 0) {
            state.lastUse[i] = ++clock;
            operandOfB([&](const auto& operand) { emitOp(op, r, cacheRegister(i), operand); });
            return;
        }
        load(r, a);
        operandOfB([&](const auto& operand) { emitOp(op, r, r, operand); });
    }
    void opInto(Op op, const Xbyak::Xmm& r, int a, int b) {
        opInto(op, r, a, [&](const auto& emit) { withOperand(b, emit); });
    }
    // r = value v × itself.
    void square(const Xbyak::Xmm& r, int v) {
        const int i = registerOf(v);
        if (avx && i >= 0) {
            state.lastUse[i] = ++clock;
            emitOp(Op::mul, r, cacheRegister(i), cacheRegister(i));
            return;
        }
        load(r, v);
        mulsd(r, r);
    }

    // v = a op b, a the first operand as written.
    void binary(int v, Op op, int a, int b) {
        ensure(a);
        ensure(b);
        const Xbyak::Xmm r = fresh(v);
        opInto(op, r, a, b);
        finish(v, r);
    }

    void ensure(int v);
    void setUpValues();
    void computeOps(const FeatureOps<plannedSlotCount>& ops) { computeOpList(ops.ops.data(), ops.ends); }
    void computeOps(const FeatureOps<2>& ops) { computeOpList(ops.ops.data(), ops.ends); }
    void computeOpList(const FeatureOp* ops, const std::array<std::uint8_t, featureGroupCount>& ends);
    void ensureOperands(const FeatureOp* ops, const std::array<std::uint8_t, featureGroupCount>& ends);
    // Jumps to whenTrue if the condition holds.
    void condition(const PlannedCondition& c, Xbyak::Label& whenTrue);
    void weighted(const Xbyak::Xmm& r, double weight, int v);
    void rule(const PlannedRule& rule);
    void outcome(const PlannedRule& rule, int a);
    void fire(const PlannedRule& rule);

    static RegisterState meet(const RegisterState& one, const RegisterState& other) {
        RegisterState both = one;
        for (int i = 0; i < cacheRegisterCount; ++i) {
            if (one.holds[i] != other.holds[i]) both.holds[i] = -1;
            both.lastUse[i] = std::max(one.lastUse[i], other.lastUse[i]);
        }
        return both;
    }
};

void DecisionCompiler::setUpValues() {
    for (Value& value : values) value = Value{};
    const Xbyak::Reg64* bodies[3] = {&selfArg, &opponentArg, &ballArg};
    for (int body = 0; body < 3; ++body) {
        for (int axis = 0; axis < 2; ++axis) {
            // Blue sees W − x and −vx: those are computed, the rest read.
            const bool mirrored = !red && axis == 0;
            Value& position = values[positionOf(body, axis)];
            Value& velocity = values[velocityOf(body, axis)];
            if (!mirrored) {
                position = Value{Kind::input, bodies[body], 8 * axis, 0.0, true};
                velocity = Value{Kind::input, bodies[body], 16 + 8 * axis, 0.0, true};
            }
        }
    }
    values[widthValue] = Value{Kind::input, &scratchArg, 8 * widthValue, 0.0, true};
    values[heightValue] = Value{Kind::input, &scratchArg, 8 * heightValue, 0.0, true};
    const double fixedEntries[4][2] = {{1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}, {1.0, -1.0}};
    for (int k = 0; k < 4; ++k) {
        for (int axis = 0; axis < 2; ++axis) {
            values[entryValue(k) + axis] = Value{Kind::constant, nullptr, 0, fixedEntries[k][axis], true};
        }
    }
    state.holds.fill(-1);
    state.lastUse.fill(0);
}

// Computes a value of the view, the centre or an entry, and first what it
// is computed from, with the operations of sideView, fieldCentre and
// directionEntry.
void DecisionCompiler::ensure(int v) {
    v = resolve(v);
    if (values[v].ready) return;
    if (v == centreXValue || v == centreYValue) {
        const Xbyak::Xmm r = fresh(v);
        opInto(Op::mul, r, v == centreXValue ? widthValue : heightValue,
               [&](const auto& emit) { emit(constantAt(0.5)); });
        finish(v, r);
        return;
    }
    if (v >= firstPositionValue && v < firstSlotValue) {  // W − x
        const Xbyak::Reg64* bodies[3] = {&selfArg, &opponentArg, &ballArg};
        const Xbyak::Xmm r = fresh(v);
        const Xbyak::Address x = ptr[*bodies[(v - firstPositionValue) / 2] + 0];
        opInto(Op::sub, r, widthValue, [&](const auto& emit) { emit(x); });
        finish(v, r);
        return;
    }
    if (v >= velocityValue && v < widthValue) {  // −vx
        const Xbyak::Reg64* bodies[3] = {&selfArg, &opponentArg, &ballArg};
        const Xbyak::Xmm r = fresh(v);
        movsd(r, ptr[*bodies[(v - velocityValue) / 2] + 16]);
        xorpd(r, signMask());
        finish(v, r);
        return;
    }
    const int k = v / 2;
    const int axis = v % 2;
    const int centre = axis == 0 ? centreXValue : centreYValue;
    const auto pos = [&](int body) { return positionOf(body, axis); };
    const auto vel = [&](int body) { return velocityOf(body, axis); };
    switch (k) {
        case 4: binary(v, Op::sub, pos(selfBody), centre); break;
        case 5: binary(v, Op::sub, centre, pos(opponentBody)); break;
        case 6: binary(v, Op::sub, centre, pos(ballBody)); break;
        case 7: binary(v, Op::sub, pos(ballBody), pos(selfBody)); break;
        case 8: binary(v, Op::sub, pos(ballBody), pos(opponentBody)); break;
        case 9: binary(v, Op::sub, pos(selfBody), pos(opponentBody)); break;
        case 13: binary(v, Op::sub, vel(selfBody), vel(ballBody)); break;
        case 14: binary(v, Op::sub, vel(selfBody), vel(opponentBody)); break;
        case 15: binary(v, Op::sub, vel(opponentBody), vel(ballBody)); break;
        default: break;  // slots are computed by their ops
    }
}

void DecisionCompiler::ensureOperands(const FeatureOp* ops,
                                      const std::array<std::uint8_t, featureGroupCount>& ends) {
    int i = 0;
    for (; i < ends[lengthGroup]; ++i) {
        ensure(ops[i].a);
        ensure(ops[i].a + 1);
    }
    for (; i < ends[dotGroup]; ++i) {
        for (const int v : {ops[i].a, ops[i].b}) {
            ensure(v);
            ensure(v + 1);
        }
    }
    for (; i < ends[differenceGroup]; ++i) ensure(ops[i].a);
}

// Each feature with the operations computeFeatureOps and fieldFeatures use.
void DecisionCompiler::computeOpList(const FeatureOp* ops,
                                     const std::array<std::uint8_t, featureGroupCount>& ends) {
    const Xbyak::Xmm t = xmm15;
    int i = 0;
    for (; i < ends[lengthGroup]; ++i) {  // sqrt(x × x + y × y)
        ensure(ops[i].a);
        ensure(ops[i].a + 1);
        const int x = resolve(ops[i].a), y = resolve(ops[i].a + 1);
        const Xbyak::Xmm r = fresh(ops[i].slot);
        square(r, x);
        square(t, y);
        addsd(r, t);
        sqrtsd(r, r);
        finish(ops[i].slot, r);
    }
    for (; i < ends[dotGroup]; ++i) {  // a.x × b.x + a.y × b.y
        for (const int v : {ops[i].a, ops[i].b}) {
            ensure(v);
            ensure(v + 1);
        }
        const int ax = resolve(ops[i].a), ay = resolve(ops[i].a + 1);
        const int bx = resolve(ops[i].b), by = resolve(ops[i].b + 1);
        const Xbyak::Xmm r = fresh(ops[i].slot);
        opInto(Op::mul, r, ax, bx);
        opInto(Op::mul, t, ay, by);
        addsd(r, t);
        finish(ops[i].slot, r);
    }
    for (; i < ends[differenceGroup]; ++i) {  // W − p.x or H − p.y
        ensure(ops[i].a);
        const Xbyak::Xmm r = fresh(ops[i].slot);
        opInto(Op::sub, r, ops[i].b == 0 ? widthValue : heightValue, resolve(ops[i].a));
        finish(ops[i].slot, r);
    }
    for (; i < ends[fieldGroup]; ++i) {
        static constexpr double factors[12] = {5, 5, 3, 3, 0.3, 0.3, 0.1, 0.1, 0.03, 0.03, 0.01, 0.01};
        const int f = ops[i].a;
        const Xbyak::Xmm r = fresh(ops[i].slot);
        if (f < 12) {  // factor × W or factor × H
            movsd(r, constantAt(factors[f]));
            apply(Op::mul, r, f % 2 == 0 ? widthValue : heightValue);
        } else if (f == 12 || f == 13) {  // W × H, W / H
            opInto(f == 12 ? Op::mul : Op::div, r, widthValue, heightValue);
        } else {
            xorpd(r, r);
        }
        finish(ops[i].slot, r);
    }
}

// r = weight × value v. With AVX and v in a register, v × weight: the
// weight is never a not-a-number, so the product is the same bits either
// way round (a not-a-number v comes through quieted in both).
void DecisionCompiler::weighted(const Xbyak::Xmm& r, double weight, int v) {
    if (avx && registerOf(v) >= 0) {
        opInto(Op::mul, r, v, [&](const auto& emit) { emit(constantAt(weight)); });
        return;
    }
    movsd(r, constantAt(weight));
    apply(Op::mul, r, v);
}

void DecisionCompiler::condition(const PlannedCondition& c, Xbyak::Label& whenTrue) {
    const Xbyak::Xmm pa = xmm14, pb = xmm15;
    weighted(pa, c.weightA, resolve(c.valueA));
    weighted(pb, c.weightB, resolve(c.valueB));
    ucomisd(pb, pa);
    if (c.lessThan) {
        ja(whenTrue);  // pa < pb, false when unordered
    } else {
        jb(whenTrue);  // not (pa ≤ pb), true when unordered
    }
}

// A fired rule's actions: sum += (d × action weight) × rule weight, x and
// y. A fixed entry's term is worked out here, with the same two products.
// (Which of two not-a-number operands a sum carries is no part of a result:
// the compiler may commute a sum's operands as well.)
void DecisionCompiler::fire(const PlannedRule& rule) {
    const Xbyak::Xmm term = xmm14;
    for (const PlannedAction& action : rule.actions) {
        for (int axis = 0; axis < 2; ++axis) {
            const Xbyak::Xmm sum = axis == 0 ? xmm0 : xmm1;
            const Value& d = values[resolve(action.entry + axis)];
            if (d.kind == Kind::constant) {
                addsd(sum, constantAt((d.constant * action.weight) * rule.weight));
                continue;
            }
            opInto(Op::mul, term, resolve(action.entry + axis),
                   [&](const auto& emit) { emit(constantAt(action.weight)); });
            mulsd(term, constantAt(rule.weight));
            addsd(sum, term);
        }
    }
}

void DecisionCompiler::outcome(const PlannedRule& rule, int a) {
    if (!rule.needsB[a]) {
        if (rule.outcome[a]) fire(rule);
        return;
    }
    computeOps(rule.late);
    Xbyak::Label whenB, done;
    condition(rule.b, whenB);
    const RegisterState atFork = state;
    if (rule.outcome[a]) fire(rule);
    jmp(done);
    const RegisterState withoutB = state;
    L(whenB);
    state = atFork;
    if (rule.outcome[a + 2]) fire(rule);
    L(done);
    state = meet(withoutB, state);
}

void DecisionCompiler::rule(const PlannedRule& rule) {
    if (!rule.readsA) {
        outcome(rule, 0);
        return;
    }
    Xbyak::Label whenA, done;
    condition(rule.a, whenA);
    const RegisterState atFork = state;
    outcome(rule, 0);
    jmp(done);
    const RegisterState withoutA = state;
    L(whenA);
    state = atFork;
    outcome(rule, 1);
    L(done);
    state = meet(withoutA, state);
}

std::size_t DecisionCompiler::emitSide(const DecisionPlan& plan, bool isRed,
                                       const ReadBack* stores) {
    dry = stores == nullptr;
    if (!dry) align(16);
    const std::size_t start = getSize();
    red = isRed;
    stored = stores;
    mov(constantsArg, reinterpret_cast<std::uint64_t>(constants));
    movsd(ptr[scratchArg + 8 * widthValue], xmm0);
    movsd(ptr[scratchArg + 8 * heightValue], xmm1);
    readBack.fill(false);
    setUpValues();
    // Everything any part of the decision reads is computed first, so that
    // it is in place on every path: the early features, each after what it
    // reads, then the conditions' values, the late features' operands and
    // the actions' entries.
    computeOps(plan.early);
    for (int r = 0; r < plan.liveRules; ++r) {
        const PlannedRule& rule = plan.rules[r];
        for (const PlannedCondition* c : {&rule.a, &rule.b}) {
            ensure(c->valueA);
            ensure(c->valueB);
        }
    }
    for (int r = 0; r < plan.liveRules; ++r) {
        const PlannedRule& rule = plan.rules[r];
        ensureOperands(rule.late.ops.data(), rule.late.ends);
        for (const PlannedAction& action : rule.actions) {
            ensure(action.entry);
            ensure(action.entry + 1);
        }
    }
    xorpd(xmm0, xmm0);
    xorpd(xmm1, xmm1);
    for (int r = 0; r < plan.liveRules; ++r) rule(plan.rules[r]);
    if (!isRed) xorpd(xmm0, signMask());
    // One store of both components: the step reads them as one 16-byte
    // load, which two 8-byte stores could not hand on to it directly.
    if (!dry) {
        if (avx) {
            vunpcklpd(xmm0, xmm0, xmm1);
            vmovupd(ptr[forceArg], xmm0);
        } else {
            unpcklpd(xmm0, xmm1);
            movupd(ptr[forceArg], xmm0);
        }
    }
    ret();
    return start;
}

// Whether compiled code uses AVX: where the processor and the system have
// it, unless EVOBALL_COMPILED_CODE=sse2 (read once) asks for SSE2.
bool codeUsesAvx() {
    static const bool avx = [] {
        const char* chosen = std::getenv("EVOBALL_COMPILED_CODE");
        if (chosen && std::strcmp(chosen, "sse2") == 0) return false;
        return Xbyak::util::Cpu().has(Xbyak::util::Cpu::tAVX);
    }();
    return avx;
}

std::shared_ptr<const CompiledDecision> compileInto(const DecisionPlan& plan) {
    // Room for the code of both sides, far more than the longest plan needs.
    // Taken for each compilation, not kept per thread: glibc ends the process
    // when it cannot record a thread_local's destructor, and a compilation
    // that finds no memory must fail as a std::bad_alloc instead.
    constexpr std::size_t bufferBytes = 64 * 1024;
    try {
        const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bufferBytes]);
        auto decision = std::make_shared<CompiledDecision>();
        DecisionCompiler compiler(buffer.get(), bufferBytes, decision->constants.data(),
                                  codeUsesAvx());
        compiler.emitSide(plan, true, nullptr);
        const ReadBack redStores = compiler.readBackOf();
        compiler.emitSide(plan, false, nullptr);
        const ReadBack blueStores = compiler.readBackOf();
        const std::size_t redStart = compiler.emitSide(plan, true, &redStores);
        const std::size_t blueStart = compiler.emitSide(plan, false, &blueStores);
        const std::uint8_t* at = nullptr;
        std::shared_ptr<const void> code =
            codeMemory().place(compiler.getCode(), compiler.getSize(), at);
        if (!code) return nullptr;
        decision->red = reinterpret_cast<CompiledDecide>(const_cast<std::uint8_t*>(at + redStart));
        decision->blue = reinterpret_cast<CompiledDecide>(const_cast<std::uint8_t*>(at + blueStart));
        decision->code = std::move(code);
        return decision;
    } catch (const Xbyak::Error&) {
        return nullptr;
    } catch (const TooManyConstants&) {
        return nullptr;
    }
}

}  // namespace

#endif

bool compiledDecisionsUseAvx() {
#if EVOBALL_CAN_COMPILE
    return canCompileDecisions() && codeUsesAvx();
#else
    return false;
#endif
}

bool canCompileDecisions() {
#if EVOBALL_CAN_COMPILE
    static const bool can = [] {
        DecisionPlan empty;
        return compileInto(empty) != nullptr;
    }();
    return can;
#else
    return false;
#endif
}

std::shared_ptr<const CompiledDecision> compileDecision(const DecisionPlan& plan) {
#if EVOBALL_CAN_COMPILE
    if (!canCompileDecisions()) return nullptr;
    return compileInto(plan);
#else
    (void)plan;
    return nullptr;
#endif
}

namespace {

// Recently compiled plans, in shards that each have their own lock. A shard
// keeps up to shardCapacity plans; beyond it, those that no controller holds
// are let go, least recently used first.
constexpr int shardCount = 16;
constexpr std::size_t shardCapacity = 512;

struct CacheEntry {
    std::shared_ptr<const CompiledDecision> decision;  // empty until compiled
    int requests = 0;
    std::uint64_t lastUse = 0;
};

struct CacheShard {
    std::mutex mutex;
    std::unordered_map<std::string, CacheEntry> entries;
    std::uint64_t clock = 0;
};

std::atomic<std::uint64_t> compilations{0};


void letGoOfUnused(CacheShard& shard) {
    std::vector<std::uint64_t> uses;
    for (const auto& [key, entry] : shard.entries) uses.push_back(entry.lastUse);
    std::sort(uses.begin(), uses.end());
    const std::uint64_t keepFrom = uses[uses.size() / 2];
    for (auto it = shard.entries.begin(); it != shard.entries.end();) {
        const CacheEntry& entry = it->second;
        if (entry.lastUse < keepFrom && (!entry.decision || entry.decision.use_count() == 1)) {
            it = shard.entries.erase(it);
        } else {
            ++it;
        }
    }
}

template <class T>
void append(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <int capacity>
void appendOps(std::string& out, const FeatureOps<capacity>& ops) {
    for (int i = 0; i < ops.size(); ++i) {
        append(out, ops.ops[i].a);
        append(out, ops.ops[i].b);
        append(out, ops.ops[i].slot);
    }
    for (const std::uint8_t end : ops.ends) append(out, end);
}

}  // namespace

std::string planSignature(const DecisionPlan& plan) {
    std::string out;
    out.reserve(640);
    append(out, static_cast<std::uint8_t>(plan.liveRules));
    appendOps(out, plan.early);
    append(out, plan.readsFieldFeatures);
    for (int r = 0; r < plan.liveRules; ++r) {
        const PlannedRule& rule = plan.rules[r];
        for (const PlannedCondition* c : {&rule.a, &rule.b}) {
            append(out, c->weightA);
            append(out, c->weightB);
            append(out, c->valueA);
            append(out, c->valueB);
            append(out, c->lessThan);
        }
        append(out, rule.weight);
        for (const PlannedAction& action : rule.actions) {
            append(out, action.weight);
            append(out, action.entry);
        }
        for (const bool o : rule.outcome) append(out, o);
        append(out, rule.readsA);
        for (const bool b : rule.needsB) append(out, b);
        appendOps(out, rule.late);
    }
    return out;
}

std::uint64_t decisionCompilations() { return compilations.load(std::memory_order_relaxed); }

std::shared_ptr<const CompiledDecision> compiledDecision(const DecisionPlan& plan, bool now) {
    if (!canCompileDecisions()) return nullptr;
    static CacheShard shards[shardCount];
    std::string key = planSignature(plan);
    CacheShard& shard = shards[std::hash<std::string>{}(key) % shardCount];
    {
        const std::lock_guard lock(shard.mutex);
        if (shard.entries.size() >= shardCapacity) letGoOfUnused(shard);
        CacheEntry& entry = shard.entries[key];
        entry.lastUse = ++shard.clock;
        if (entry.decision) return entry.decision;
        if (++entry.requests < compileAtRequest && !now) return nullptr;
    }
    // Compiled outside the lock; two threads meeting a new plan at once may
    // both compile it, and the first to finish is kept.
    std::shared_ptr<const CompiledDecision> decision = compileDecision(plan);
    if (!decision) return nullptr;
    compilations.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard lock(shard.mutex);
    CacheEntry& entry = shard.entries[key];
    if (!entry.decision) entry.decision = decision;
    return entry.decision;
}

}  // namespace evoball
