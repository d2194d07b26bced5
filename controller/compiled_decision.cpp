#include "controller/compiled_decision.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#if defined(EVOBALL_COMPILED_DECISIONS) && defined(__x86_64__)
#define EVOBALL_CAN_COMPILE 1
#include <sys/mman.h>

#include <xbyak/xbyak_util.h>

#include "controller/decision_assembler.hpp"
#include "sim/code_choice.hpp"
#else
#define EVOBALL_CAN_COMPILE 0
#endif

namespace evoball {

#if EVOBALL_CAN_COMPILE

namespace {

// Executable memory, taken from the system in chunks and handed out to
// compiled decisions. A chunk whose decisions are all let go of is kept for
// the next ones, up to spareChunkCount of them (its pages are in place
// already), else it goes back to the system. The chunks are small, so that
// the few decisions that live long (a panel's, a champion's) keep little
// memory from going back.
constexpr std::size_t chunkBytes = std::size_t{64} << 10;
constexpr std::size_t spareChunkCount = 16;

struct CodeChunk {
    std::uint8_t* base = nullptr;
    ~CodeChunk();
};

class CodeMemory {
public:
    // Copies the code into executable memory; the pointer keeps it there.
    std::shared_ptr<const void> place(const std::uint8_t* code, std::size_t size,
                                      const std::uint8_t*& at) {
        // A full chunk is let go of after the lock: its end takes the lock.
        std::shared_ptr<CodeChunk> full;
        const std::lock_guard lock(mutex);
        size = (size + 63) & ~std::size_t{63};
        if (!chunk || used + size > chunkBytes) {
            if (size > chunkBytes) return nullptr;
            auto fresh = std::make_shared<CodeChunk>();
            fresh->base = takeChunk();
            if (!fresh->base) return nullptr;
            full = std::move(chunk);
            chunk = std::move(fresh);
            used = 0;
        }
        std::uint8_t* target = chunk->base + used;
        std::memcpy(target, code, size);
        used += size;
        at = target;
        return std::shared_ptr<const void>(chunk, target);
    }

    void giveBack(std::uint8_t* base) {
        {
            const std::lock_guard lock(mutex);
            if (spareCount < spareChunkCount) {
                spare[spareCount++] = base;
                return;
            }
        }
        munmap(base, chunkBytes);
    }

private:
    std::mutex mutex;
    std::shared_ptr<CodeChunk> chunk;
    std::size_t used = 0;
    std::array<std::uint8_t*, spareChunkCount> spare{};
    std::size_t spareCount = 0;

    // A spare chunk, or a new one; nothing when the system has none.
    std::uint8_t* takeChunk() {
        if (spareCount > 0) return spare[--spareCount];
        void* memory = mmap(nullptr, chunkBytes, PROT_READ | PROT_WRITE | PROT_EXEC,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return memory == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(memory);
    }
};

// Never destroyed: decisions cached in other statics may end after it.
CodeMemory& codeMemory() {
    static CodeMemory& memory = *new CodeMemory;
    return memory;
}

CodeChunk::~CodeChunk() {
    if (base) codeMemory().giveBack(base);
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

// Registers: the force's sum in xmm0 (x in the low lane, y in the high
// one), two temporaries, and the rest a cache of values, each of which also
// lies in memory (its input, constant or scratch place), so that a register
// can be reused at any time.
constexpr int firstCacheRegister = 1;
constexpr int cacheRegisterCount = 13;

// What the code holds at a point of it: the values in the cache registers
// and the computed values finished on every way to the point (each lies in
// its scratch place from then on).
struct RegisterState {
    std::array<int, cacheRegisterCount> holds{};
    std::array<std::uint32_t, cacheRegisterCount> lastUse{};
    // The cache register that holds each value, -1 for none (no value is
    // in two).
    std::array<std::int8_t, valueCount> where{};
    std::bitset<valueCount> ready;
};

using ReadBack = std::array<bool, valueCount>;
struct TooManyConstants {};

using x86::Gpr;
using x86::Mem;
using x86::Opcode;
using x86::Prefix;
using x86::Xmm;

class DecisionCompiler {
public:
    DecisionCompiler(std::uint8_t* buffer, std::size_t size, double* constantTable, bool useAvx)
        : as(buffer, size), constants(constantTable), avx(useAvx) {
        constants[0] = std::bit_cast<double>(std::uint64_t{1} << 63);
        constants[1] = 0.0;
    }

    // Appends the decision of one side; returns its offset in the code.
    std::size_t emitSide(const DecisionPlan& plan, bool isRed);
    const std::uint8_t* code() const { return as.data(); }
    std::size_t size() const { return as.size(); }

private:
    x86::Assembler as;
    enum class Kind { input, constant, scratch };
    struct Value {
        Kind kind = Kind::scratch;
        Gpr base;
        int offset = 0;
        double constant = 0.0;
        // Inputs and constants are there from the start; a computed value
        // is ready where the state says so.
        bool ready = false;
    };
    std::array<Value, valueCount> values{};
    // Values read back from their scratch place in this side's code. Each
    // computed value is stored in scratch as it is finished; once the side
    // is written, the stores of the values never read back are dropped.
    ReadBack readBack{};
    // (Left uninitialised: only the first storeCount are ever read.)
    struct StoreSite {
        int start;
        int end;
        int value;
    };
    // A jump's target, with the stores written before the jump.
    struct Label {
        x86::Label at;
        int storesBeforeJump = 0;
    };
    struct JumpSite {
        int site = 0;  // where the 32-bit displacement lies
        int storesBeforeSite = 0;
        int target = 0;
        int storesBeforeTarget = 0;
    };
    // The side's stores and jumps, in the order they were written (a side
    // finishes a value at most once on each way through it, and has at most
    // six jumps a rule).
    std::array<StoreSite, 16 * valueCount> stores;
    int storeCount = 0;
    std::array<JumpSite, 8 * ruleCount> jumps{};
    int jumpCount = 0;
    RegisterState state;
    // The state at the end of the other way of the fork being written, if
    // this is its second way.
    const RegisterState* otherWay = nullptr;
    std::uint32_t clock = 0;
    bool red = true;
    // The constants the code reads, through constantsArg: the sign mask
    // (two doubles, for xorpd), then each other value once.
    double* constants;
    int constantCount = 2;
    // Whether the code uses the AVX (VEX) forms of the same instructions,
    // whose separate destination saves the copies of the two-operand forms.
    bool avx = false;

    static constexpr Gpr selfArg = x86::rdi;
    static constexpr Gpr ballArg = x86::rsi;
    static constexpr Gpr opponentArg = x86::rdx;
    static constexpr Gpr scratchArg = x86::rcx;
    // The field's width and height, read where they lie.
    static constexpr Gpr fieldArg = x86::r8;
    static constexpr Gpr constantsArg = x86::rax;
    static constexpr Gpr bodyArgs[3] = {selfArg, opponentArg, ballArg};

    static Xmm cacheRegister(int i) { return Xmm{firstCacheRegister + i}; }
    static Mem at(Gpr base, int offset) { return Mem{base, offset}; }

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
    Mem constantAt(double value) { return at(constantsArg, 8 * constantSlot(value)); }
    Mem signMask() { return at(constantsArg, 0); }

    // The instructions used; with avx, the VEX form of each (the same
    // operation), the destination repeated as the first source.
    template <class From>
    void sseOrVex(Prefix prefix, Opcode opcode, Xmm to, Xmm first, const From& from) {
        if (avx) {
            as.vex(prefix, opcode, to, first, from);
        } else {
            as.sse(prefix, opcode, to, from);
        }
    }
    void movsd(Xmm to, const Mem& from) { sseOrVex(Prefix::pF2, x86::movLoad, to, Xmm{0}, from); }
    void movsd(const Mem& to, Xmm from) { sseOrVex(Prefix::pF2, x86::movStore, from, Xmm{0}, to); }
    void movapd(Xmm to, Xmm from) { sseOrVex(Prefix::p66, x86::movAligned, to, Xmm{0}, from); }
    void ucomisd(Xmm a, Xmm b) { sseOrVex(Prefix::p66, x86::ucomi, a, Xmm{0}, b); }
    template <class From>
    void arithmetic(Opcode opcode, Xmm to, Xmm first, const From& from) {
        sseOrVex(opcode == x86::xorPacked ? Prefix::p66 : Prefix::pF2, opcode, to, first, from);
    }
    template <class From>
    void subsd(Xmm to, const From& from) { arithmetic(x86::sub, to, to, from); }
    template <class From>
    void mulsd(Xmm to, const From& from) { arithmetic(x86::mul, to, to, from); }
    template <class From>
    void addsd(Xmm to, const From& from) { arithmetic(x86::add, to, to, from); }
    template <class From>
    void sqrtsd(Xmm to, const From& from) { arithmetic(x86::sqrt, to, to, from); }
    template <class From>
    void xorpd(Xmm to, const From& from) { arithmetic(x86::xorPacked, to, to, from); }
    // The packed forms, both lanes at once: each lane the very operation of
    // the scalar form.
    template <class From>
    void packed(Opcode opcode, Xmm to, Xmm first, const From& from) {
        sseOrVex(Prefix::p66, opcode, to, first, from);
    }
    // A jump (as.ja, as.jb, ..., as.jmp) to the label, which notes the
    // stores written before it.
    void jump(void (x86::Assembler::*emit)(x86::Label&), Label& label) {
        label.storesBeforeJump = storeCount;
        (as.*emit)(label.at);
    }
    void bind(Label& label) {
        as.bind(label.at);
        if (label.at.jumpSite < 0) return;
        if (jumpCount == static_cast<int>(jumps.size())) throw x86::AssemblerError{};
        jumps[static_cast<std::size_t>(jumpCount++)] =
            JumpSite{label.at.jumpSite, label.storesBeforeJump, label.at.target, storeCount};
    }

    // Entries 10 to 12 are the view's velocities themselves.
    static int resolve(int v) {
        if (v >= entryValue(10) && v < entryValue(13)) return velocityValue + (v - entryValue(10));
        return v;
    }

    // A computed entry component: first − second, with sideView's positions
    // and velocities and fieldCentre's centre, as directionEntry has it;
    // first −1 for the fixed entries (10 to 12 resolve to the velocities).
    struct EntryDifference {
        int first = -1;
        int second = -1;
    };
    static EntryDifference entryDifference(int v) {
        const int axis = v % 2;
        const int centre = axis == 0 ? centreXValue : centreYValue;
        const auto pos = [&](int body) { return positionOf(body, axis); };
        const auto vel = [&](int body) { return velocityOf(body, axis); };
        switch (v / 2) {
            case 4: return {pos(selfBody), centre};
            case 5: return {centre, pos(opponentBody)};
            case 6: return {centre, pos(ballBody)};
            case 7: return {pos(ballBody), pos(selfBody)};
            case 8: return {pos(ballBody), pos(opponentBody)};
            case 9: return {pos(selfBody), pos(opponentBody)};
            case 13: return {vel(selfBody), vel(ballBody)};
            case 14: return {vel(selfBody), vel(opponentBody)};
            case 15: return {vel(opponentBody), vel(ballBody)};
            default: return {};
        }
    }

    Mem home(int v) {
        const Value& value = values[v];
        switch (value.kind) {
            case Kind::input: return at(value.base, value.offset);
            case Kind::constant: return constantAt(value.constant);
            default:
                readBack[v] = true;
                return at(scratchArg, 8 * v);
        }
    }

    int registerOf(int v) const { return state.where[static_cast<std::size_t>(v)]; }

    // The phases of the side's code in which each value is read, a bit
    // each: rule r's condition A is phase 3r, its condition B 3r + 1 and its
    // actions 3r + 2; each computes what it reads and is not ready yet. The
    // register given up is the one whose value is read again latest, or
    // never.
    std::array<std::uint64_t, valueCount> readPhases{};
    enum RulePart { conditionA, conditionB, actions, partCount };
    static constexpr int phaseOf(int rule, RulePart part) { return partCount * rule + part; }
    static_assert(partCount * ruleCount <= 64);
    int currentRule = 0;
    int phase = 0;
    void noteReads(const DecisionPlan& plan);
    // The values computed before each rule (noteReads).
    struct ValueList {
        std::array<std::uint8_t, valueCount> values;
        int count = 0;
        void clear() { count = 0; }
        void push(int v) { values[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(v); }
    };
    std::array<ValueList, ruleCount> hoisted;
    // The next phase, from this one on, that reads v (64: none).
    int nextRead(int v) const {
        return std::countr_zero(readPhases[static_cast<std::size_t>(v)] & (~std::uint64_t{0} << phase));
    }

    // A cache register for the new value v: a free one, else the one whose
    // value is read again latest (the least recently used of those); the
    // register that v took on the other way of the fork where it is as good,
    // so that v stays in it where the two ways meet.
    Xmm fresh(int v) {
        int pick = -1;
        int pickNext = -1;
        for (int i = 0; i < cacheRegisterCount; ++i) {
            if (state.holds[i] < 0) {
                pick = i;
                break;
            }
            const int next = nextRead(state.holds[i]);
            if (next > pickNext || (next == pickNext && state.lastUse[i] < state.lastUse[pick])) {
                pick = i;
                pickNext = next;
            }
        }
        if (otherWay) {
            const int hint = otherWay->where[static_cast<std::size_t>(v)];
            if (hint >= 0 && (state.holds[hint] < 0 ||
                              (state.holds[pick] >= 0 && nextRead(state.holds[hint]) >= pickNext))) {
                pick = hint;
            }
        }
        if (state.where[static_cast<std::size_t>(v)] >= 0) throw x86::AssemblerError{};
        if (state.holds[pick] >= 0) state.where[static_cast<std::size_t>(state.holds[pick])] = -1;
        state.holds[pick] = v;
        state.where[static_cast<std::size_t>(v)] = static_cast<std::int8_t>(pick);
        state.lastUse[pick] = ++clock;
        return cacheRegister(pick);
    }

    // Copies value v into register r.
    void load(Xmm r, int v) {
        const int i = registerOf(v);
        if (i >= 0) {
            state.lastUse[i] = ++clock;
            if (cacheRegister(i).index != r.index) movapd(r, cacheRegister(i));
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
        } else {
            op(home(v));
        }
    }

    // Stores v in scratch, a store that is dropped later unless v is read
    // back.
    void finish(int v, Xmm r) {
        if (storeCount == static_cast<int>(stores.size())) throw x86::AssemblerError{};
        StoreSite& store = stores[static_cast<std::size_t>(storeCount++)];
        store.start = static_cast<int>(as.size());
        movsd(at(scratchArg, 8 * v), r);
        store.end = static_cast<int>(as.size());
        store.value = v;
        state.ready.set(static_cast<std::size_t>(v));
    }
    bool isReady(int v) const { return values[v].ready || state.ready.test(static_cast<std::size_t>(v)); }
    void dropUnreadStores();

    enum class Op { sub, mul, add, div };
    static Opcode opcodeOf(Op op) {
        switch (op) {
            case Op::sub: return x86::sub;
            case Op::mul: return x86::mul;
            case Op::add: return x86::add;
            default: return x86::div;
        }
    }
    void apply(Op op, Xmm r, int b) {
        withOperand(b, [&](const auto& operand) { emitOp(op, r, r, operand); });
    }
    // r = first op operand (the VEX form; with SSE, first is r).
    template <class Operand>
    void emitOp(Op op, Xmm r, Xmm first, const Operand& operand) {
        arithmetic(opcodeOf(op), r, first, operand);
    }
    // r = a op (the operand), a read from its cache register without a
    // copy where the code is AVX; the same choices of registers as load
    // followed by the operation.
    template <class OperandOf>
    void opInto(Op op, Xmm r, int a, OperandOf&& operandOfB) {
        const int i = registerOf(a);
        if (avx && i >= 0) {
            state.lastUse[i] = ++clock;
            operandOfB([&](const auto& operand) { emitOp(op, r, cacheRegister(i), operand); });
            return;
        }
        load(r, a);
        operandOfB([&](const auto& operand) { emitOp(op, r, r, operand); });
    }
    void opInto(Op op, Xmm r, int a, int b) {
        opInto(op, r, a, [&](const auto& emit) { withOperand(b, emit); });
    }
    // r = a × b within a feature, b × a where only b is in a register and
    // the code is AVX (no load then). A feature is only ever compared, and
    // the two orders give the same bits but for which of two not-a-number
    // operands comes through, which no comparison tells apart.
    void featureProduct(Xmm r, int a, int b) {
        if (avx && registerOf(a) < 0 && registerOf(b) >= 0) {
            opInto(Op::mul, r, b, a);
            return;
        }
        opInto(Op::mul, r, a, b);
    }
    // r = value v × itself.
    void square(Xmm r, int v) {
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
        const Xmm r = fresh(v);
        opInto(op, r, a, b);
        finish(v, r);
    }

    // Computes v where it is not ready, and first what it is computed from.
    void ensure(int v);
    void setUpValues(const DecisionPlan& plan);
    using GroupEnds = std::array<std::uint8_t, featureGroupCount>;
    void computeOp(const FeatureOp* ops, const GroupEnds& ends, int i);
    // The op that computes each slot: in the plan's early list or a rule's
    // late one, at index.
    struct SlotOp {
        const FeatureOp* ops = nullptr;
        const GroupEnds* ends = nullptr;
        int index = 0;
    };
    std::array<SlotOp, plannedSlotCount> slotOps{};
    // The values v is computed from (none for inputs and constants).
    template <class Reads>
    void forOperands(int v, Reads&& reads) const;
    // Each value's operands (forOperands), resolved, noted once a side.
    struct Operands {
        std::array<std::uint8_t, 4> values;
        int count = 0;
    };
    std::array<Operands, valueCount> operandsOf;
    // Jumps to the label if the condition holds (jumpIfHolds) or if it
    // does not.
    void condition(const PlannedCondition& c, Label& label, bool jumpIfHolds);
    template <class WhenFalse, class WhenTrue>
    void fork(const PlannedCondition& c, bool falseEmpty, bool trueEmpty, WhenFalse&& whenFalse,
              WhenTrue&& whenTrue);
    void weighted(Xmm r, double weight, int v);
    void rule(const PlannedRule& rule);
    void outcome(const PlannedRule& rule, int a);
    void fire(const PlannedRule& rule);
    void loadEntry(Xmm r, int entry);

    // Where each pair of constants lies (16-byte aligned, for the packed
    // forms), by their bits.
    std::array<std::array<std::uint64_t, 2>, 4 * ruleCount * (actionCount + 1)> pairBits{};
    std::array<int, 4 * ruleCount * (actionCount + 1)> pairIndex{};
    int pairCount = 0;
    Mem constantPairAt(double low, double high) {
        const std::array<std::uint64_t, 2> bits{std::bit_cast<std::uint64_t>(low),
                                                 std::bit_cast<std::uint64_t>(high)};
        for (int i = 0; i < pairCount; ++i) {
            if (pairBits[static_cast<std::size_t>(i)] == bits) {
                return at(constantsArg, 8 * pairIndex[static_cast<std::size_t>(i)]);
            }
        }
        if (pairCount == static_cast<int>(pairBits.size())) throw TooManyConstants();
        constantCount += constantCount % 2;
        if (constantCount + 2 > compiledConstantCount) throw TooManyConstants();
        pairBits[static_cast<std::size_t>(pairCount)] = bits;
        pairIndex[static_cast<std::size_t>(pairCount++)] = constantCount;
        constants[constantCount] = low;
        constants[constantCount + 1] = high;
        constantCount += 2;
        return at(constantsArg, 8 * (constantCount - 2));
    }

    static RegisterState meet(const RegisterState& one, const RegisterState& other) {
        RegisterState both = one;
        for (int i = 0; i < cacheRegisterCount; ++i) {
            if (one.holds[i] != other.holds[i]) both.holds[i] = -1;
            both.lastUse[i] = std::max(one.lastUse[i], other.lastUse[i]);
        }
        both.where.fill(-1);
        for (int i = 0; i < cacheRegisterCount; ++i) {
            if (both.holds[i] >= 0) both.where[static_cast<std::size_t>(both.holds[i])] = static_cast<std::int8_t>(i);
        }
        both.ready = one.ready & other.ready;
        return both;
    }
};

void DecisionCompiler::setUpValues(const DecisionPlan& plan) {
    for (Value& value : values) value = Value{};
    for (int body = 0; body < 3; ++body) {
        for (int axis = 0; axis < 2; ++axis) {
            // Blue sees W − x and −vx: those are computed, the rest read.
            const bool mirrored = !red && axis == 0;
            Value& position = values[positionOf(body, axis)];
            Value& velocity = values[velocityOf(body, axis)];
            if (!mirrored) {
                position = Value{Kind::input, bodyArgs[body], 8 * axis, 0.0, true};
                velocity = Value{Kind::input, bodyArgs[body], 16 + 8 * axis, 0.0, true};
            }
        }
    }
    values[widthValue] = Value{Kind::input, fieldArg, 0, 0.0, true};
    values[heightValue] = Value{Kind::input, fieldArg, 8, 0.0, true};
    const double fixedEntries[4][2] = {{1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}, {1.0, -1.0}};
    for (int k = 0; k < 4; ++k) {
        for (int axis = 0; axis < 2; ++axis) {
            values[entryValue(k) + axis] = Value{Kind::constant, Gpr{}, 0, fixedEntries[k][axis], true};
        }
    }
    // Each slot's op; the feature that is always 0 is a constant.
    slotOps.fill(SlotOp{});
    const auto noteOps = [&](const FeatureOp* ops, const GroupEnds& ends) {
        for (int i = 0; i < ends[fieldGroup]; ++i) {
            slotOps[static_cast<std::size_t>(ops[i].slot - firstSlotValue)] = SlotOp{ops, &ends, i};
            if (i >= ends[differenceGroup] && ops[i].a == alwaysZeroFeature - firstFieldFeature) {
                values[ops[i].slot] = Value{Kind::constant, Gpr{}, 0, 0.0, true};
            }
        }
    };
    noteOps(plan.early.ops.data(), plan.early.ends);
    for (int r = 0; r < plan.liveRules; ++r) noteOps(plan.rules[r].late.ops.data(), plan.rules[r].late.ends);
    state.holds.fill(-1);
    state.lastUse.fill(0);
    state.where.fill(-1);
    state.ready.reset();
}

// Computes a value of the view, the centre, an entry or a feature where it
// is not ready on the code's way here, and first what it is computed from,
// with the operations of sideView, fieldCentre, directionEntry and
// computeFeatureOps.
void DecisionCompiler::ensure(int v) {
    v = resolve(v);
    if (isReady(v)) return;
    if (v >= firstSlotValue && v < velocityValue) {
        const SlotOp& op = slotOps[static_cast<std::size_t>(v - firstSlotValue)];
        computeOp(op.ops, *op.ends, op.index);
        return;
    }
    if (v == centreXValue || v == centreYValue) {
        const Xmm r = fresh(v);
        opInto(Op::mul, r, v == centreXValue ? widthValue : heightValue,
               [&](const auto& emit) { emit(constantAt(0.5)); });
        finish(v, r);
        return;
    }
    if (v >= firstPositionValue && v < firstSlotValue) {  // W − x
        const Xmm r = fresh(v);
        const Mem x = at(bodyArgs[(v - firstPositionValue) / 2], 0);
        opInto(Op::sub, r, widthValue, [&](const auto& emit) { emit(x); });
        finish(v, r);
        return;
    }
    if (v >= velocityValue && v < widthValue) {  // −vx
        const Xmm r = fresh(v);
        movsd(r, at(bodyArgs[(v - velocityValue) / 2], 16));
        xorpd(r, signMask());
        finish(v, r);
        return;
    }
    if (const EntryDifference d = entryDifference(v); d.first >= 0) binary(v, Op::sub, d.first, d.second);
}

// Feature i of the list, of the group its place in the list tells.
void DecisionCompiler::computeOp(const FeatureOp* ops, const GroupEnds& ends, int i) {
    const Xmm t{15};
    if (i < ends[lengthGroup]) {  // sqrt(x × x + y × y)
        ensure(ops[i].a);
        ensure(ops[i].a + 1);
        const int x = resolve(ops[i].a), y = resolve(ops[i].a + 1);
        const Xmm r = fresh(ops[i].slot);
        square(r, x);
        square(t, y);
        addsd(r, t);
        sqrtsd(r, r);
        finish(ops[i].slot, r);
    } else if (i < ends[dotGroup]) {  // a.x × b.x + a.y × b.y
        for (const int v : {ops[i].a, ops[i].b}) {
            ensure(v);
            ensure(v + 1);
        }
        const int ax = resolve(ops[i].a), ay = resolve(ops[i].a + 1);
        const int bx = resolve(ops[i].b), by = resolve(ops[i].b + 1);
        const Xmm r = fresh(ops[i].slot);
        featureProduct(r, ax, bx);
        featureProduct(t, ay, by);
        addsd(r, t);
        finish(ops[i].slot, r);
    } else if (i < ends[differenceGroup]) {  // W − p.x or H − p.y
        ensure(ops[i].a);
        const Xmm r = fresh(ops[i].slot);
        opInto(Op::sub, r, ops[i].b == 0 ? widthValue : heightValue, resolve(ops[i].a));
        finish(ops[i].slot, r);
    } else if (values[ops[i].slot].kind == Kind::constant) {
        return;  // the field feature that is always 0
    } else {
        static constexpr double factors[12] = {5, 5, 3, 3, 0.3, 0.3, 0.1, 0.1, 0.03, 0.03, 0.01, 0.01};
        const int f = ops[i].a;
        const Xmm r = fresh(ops[i].slot);
        if (f < 12) {  // factor × W or factor × H
            movsd(r, constantAt(factors[f]));
            apply(Op::mul, r, f % 2 == 0 ? widthValue : heightValue);
        } else {  // W × H, W / H
            opInto(f == 12 ? Op::mul : Op::div, r, widthValue, heightValue);
        }
        finish(ops[i].slot, r);
    }
}

// r = weight × value v. With AVX and v in a register, v × weight: the
// weight is never a not-a-number, so the product is the same bits either
// way round (a not-a-number v comes through quieted in both).
// A constant v (the feature that is always 0) gives a product worked out
// here, with the same one operation.
void DecisionCompiler::weighted(Xmm r, double weight, int v) {
    if (values[v].kind == Kind::constant) {
        movsd(r, constantAt(weight * values[v].constant));
        return;
    }
    if (avx && registerOf(v) >= 0) {
        opInto(Op::mul, r, v, [&](const auto& emit) { emit(constantAt(weight)); });
        return;
    }
    movsd(r, constantAt(weight));
    apply(Op::mul, r, v);
}

void DecisionCompiler::condition(const PlannedCondition& c, Label& label, bool jumpIfHolds) {
    const Xmm pa{14}, pb{15};
    ensure(c.valueA);
    ensure(c.valueB);
    weighted(pa, c.weightA, resolve(c.valueA));
    weighted(pb, c.weightB, resolve(c.valueB));
    ucomisd(pb, pa);
    // Each jump below and its complement split the four outcomes of the
    // comparison (above, equal, below, unordered) between them.
    if (c.lessThan) {
        if (jumpIfHolds) {
            jump(&x86::Assembler::ja, label);  // pa < pb, false when unordered
        } else {
            jump(&x86::Assembler::jbe, label);
        }
    } else if (jumpIfHolds) {
        jump(&x86::Assembler::jb, label);  // not (pa ≤ pb), true when unordered
    } else {
        jump(&x86::Assembler::jae, label);
    }
}

// The code of the two ways a condition can go, whenFalse's then whenTrue's.
// Where one way has no code, a single jump on the condition goes past the
// other way's code: no jump to a jump, and one taken jump fewer.
template <class WhenFalse, class WhenTrue>
void DecisionCompiler::fork(const PlannedCondition& c, bool falseEmpty, bool trueEmpty,
                            WhenFalse&& whenFalse, WhenTrue&& whenTrue) {
    if (falseEmpty && trueEmpty) return;
    if (falseEmpty || trueEmpty) {
        Label done;
        condition(c, done, trueEmpty);
        const RegisterState atFork = state;
        if (trueEmpty) {
            whenFalse();
        } else {
            whenTrue();
        }
        bind(done);
        state = meet(atFork, state);
        return;
    }
    Label whenHolds, done;
    condition(c, whenHolds, true);
    const RegisterState atFork = state;
    whenFalse();
    jump(&x86::Assembler::jmp, done);
    const RegisterState withoutIt = state;
    bind(whenHolds);
    state = atFork;
    const RegisterState* const outer = otherWay;
    otherWay = &withoutIt;
    whenTrue();
    otherWay = outer;
    bind(done);
    state = meet(withoutIt, state);
}

// r = the entry's x and y, in its low and high lanes: one load of the two
// where they lie side by side in a body, else each component from its
// register or its place.
void DecisionCompiler::loadEntry(Xmm r, int entry) {
    const int x = resolve(entry), y = resolve(entry + 1);
    const Value& vx = values[x];
    const Value& vy = values[y];
    if (vx.kind == Kind::input && vy.kind == Kind::input && vx.base.index == vy.base.index &&
        vy.offset == vx.offset + 8 && registerOf(x) < 0 && registerOf(y) < 0) {
        sseOrVex(Prefix::p66, x86::movLoad, r, Xmm{0}, at(vx.base, vx.offset));  // movupd
        return;
    }
    const int low = registerOf(x), high = registerOf(y);
    if (high >= 0) {
        state.lastUse[high] = ++clock;
        if (avx && low >= 0) {
            state.lastUse[low] = ++clock;
            packed(x86::unpckl, r, cacheRegister(low), cacheRegister(high));
            return;
        }
        load(r, x);
        packed(x86::unpckl, r, r, cacheRegister(high));
        return;
    }
    if (avx && low >= 0) {  // vmovhpd: x from its register, y from memory
        state.lastUse[low] = ++clock;
        packed(x86::movHigh, r, cacheRegister(low), home(y));
        return;
    }
    load(r, x);
    packed(x86::movHigh, r, r, home(y));
}

// A fired rule's actions: sum += (d × action weight) × rule weight, x and
// y in the two lanes at once. A fixed entry's term is worked out here, with
// the same two products.
// (Which of two not-a-number operands a sum carries is no part of a result:
// the compiler may commute a sum's operands as well.)
void DecisionCompiler::fire(const PlannedRule& rule) {
    phase = phaseOf(currentRule, actions);
    const Xmm sum{0}, term{14};
    // An entry that a later action of the rule reads too is put together
    // once, in xmm15 (free while actions are added), and read from there.
    const Xmm kept{15};
    int keptEntry = -1;
    for (const PlannedAction& action : rule.actions) {
        const Value& dx = values[resolve(action.entry)];
        const Value& dy = values[resolve(action.entry + 1)];
        if (dx.kind == Kind::constant && dy.kind == Kind::constant) {
            packed(x86::add, sum, sum,
                   constantPairAt((dx.constant * action.weight) * rule.weight,
                                  (dy.constant * action.weight) * rule.weight));
            continue;
        }
        ensure(action.entry);
        ensure(action.entry + 1);
        Xmm entry = term;
        if (action.entry == keptEntry) {
            entry = kept;
        } else if (std::any_of(&action + 1, rule.actions.end(),
                               [&](const PlannedAction& later) { return later.entry == action.entry; })) {
            entry = kept;
            keptEntry = action.entry;
            loadEntry(entry, action.entry);
        } else {
            loadEntry(entry, action.entry);
        }
        if (!avx && entry.index != term.index) movapd(term, entry);
        packed(x86::mul, term, avx ? entry : term, constantPairAt(action.weight, action.weight));
        packed(x86::mul, term, term, constantPairAt(rule.weight, rule.weight));
        packed(x86::add, sum, sum, term);
    }
}

void DecisionCompiler::outcome(const PlannedRule& rule, int a) {
    if (!rule.needsB[a]) {
        if (rule.outcome[a]) fire(rule);
        return;
    }
    phase = phaseOf(currentRule, conditionB);
    fork(
        rule.b, !rule.outcome[a], !rule.outcome[a + 2], [&] { fire(rule); },
        [&] { fire(rule); });
}

void DecisionCompiler::rule(const PlannedRule& rule) {
    if (!rule.readsA) {
        outcome(rule, 0);
        return;
    }
    // An outcome has code where it evaluates B or fires.
    const auto empty = [&](int a) { return !rule.needsB[a] && !rule.outcome[a]; };
    fork(
        rule.a, empty(0), empty(1), [&] { outcome(rule, 0); }, [&] { outcome(rule, 1); });
}

template <class Reads>
void DecisionCompiler::forOperands(int v, Reads&& reads) const {
    if (v == centreXValue || v == centreYValue) {
        reads(v == centreXValue ? widthValue : heightValue);
    } else if (v >= firstPositionValue && v < firstSlotValue) {
        if (!values[v].ready) reads(widthValue);  // W − x
    } else if (v >= firstSlotValue && v < velocityValue) {
        const SlotOp& slot = slotOps[static_cast<std::size_t>(v - firstSlotValue)];
        if (!slot.ops || values[v].ready) return;
        const FeatureOp& op = slot.ops[slot.index];
        const GroupEnds& ends = *slot.ends;
        if (slot.index < ends[dotGroup]) {
            reads(op.a);
            reads(op.a + 1);
            if (slot.index >= ends[lengthGroup]) {
                reads(op.b);
                reads(op.b + 1);
            }
        } else if (slot.index < ends[differenceGroup]) {
            reads(op.b == 0 ? widthValue : heightValue);
            reads(op.a);
        } else {
            reads(widthValue);
            reads(heightValue);
        }
    } else if (v < velocityValue) {
        if (const EntryDifference d = entryDifference(v); d.first >= 0) {
            reads(d.first);
            reads(d.second);
        }
    }
}

void DecisionCompiler::noteReads(const DecisionPlan& plan) {
    readPhases.fill(0);
    for (int v = 0; v < valueCount; ++v) {
        Operands& operands = operandsOf[static_cast<std::size_t>(v)];
        operands.count = 0;
        forOperands(v, [&](int w) {
            operands.values[static_cast<std::size_t>(operands.count++)] = static_cast<std::uint8_t>(resolve(w));
        });
    }
    // The values each part of a rule reads itself: its conditions' (where
    // they are evaluated) and its actions' entries (where it can fire);
    // alwaysOnly, those it reads on every way through the rule.
    const auto ruleReads = [&](int r, bool alwaysOnly, auto&& reads) {
        const PlannedRule& rule = plan.rules[r];
        const bool anyB = rule.needsB[0] || (rule.readsA && rule.needsB[1]);
        const bool alwaysB = rule.readsA ? rule.needsB[0] && rule.needsB[1] : rule.needsB[0];
        // Every outcome the rule can reach fires.
        bool alwaysFires = true;
        for (int a = 0; a < (rule.readsA ? 2 : 1); ++a) {
            alwaysFires = alwaysFires && rule.outcome[a] && (!rule.needsB[a] || rule.outcome[a + 2]);
        }
        if (rule.readsA) {
            reads(rule.a.valueA, phaseOf(r, conditionA));
            reads(rule.a.valueB, phaseOf(r, conditionA));
        }
        if (alwaysOnly ? alwaysB : anyB) {
            reads(rule.b.valueA, phaseOf(r, conditionB));
            reads(rule.b.valueB, phaseOf(r, conditionB));
        }
        if (alwaysOnly && !alwaysFires) return;
        for (const PlannedAction& action : rule.actions) {
            reads(action.entry, phaseOf(r, actions));
            reads(action.entry + 1, phaseOf(r, actions));
        }
    };
    // firstAlways[v]: the first phase that computes v on every way through
    // it (64: none); after it, v is ready.
    std::array<int, valueCount> firstAlways;
    firstAlways.fill(64);
    const auto always = [&](auto& self, int v, int p) -> void {
        v = resolve(v);
        if (firstAlways[static_cast<std::size_t>(v)] <= p) return;
        firstAlways[static_cast<std::size_t>(v)] = p;
        const Operands& operands = operandsOf[static_cast<std::size_t>(v)];
        for (int i = 0; i < operands.count; ++i) self(self, operands.values[static_cast<std::size_t>(i)], p);
    };
    for (int r = 0; r < plan.liveRules; ++r) ruleReads(r, true, [&](int v, int p) { always(always, v, p); });
    // A phase reads what it reads itself and, up to the phase that
    // computes a value on every way, what the value is computed from.
    const auto note = [&](auto& self, int v, int p) -> void {
        v = resolve(v);
        std::uint64_t& phases = readPhases[static_cast<std::size_t>(v)];
        const std::uint64_t bit = std::uint64_t{1} << p;
        if (phases & bit) return;
        phases |= bit;
        if (p > firstAlways[static_cast<std::size_t>(v)]) return;
        const Operands& operands = operandsOf[static_cast<std::size_t>(v)];
        for (int i = 0; i < operands.count; ++i) self(self, operands.values[static_cast<std::size_t>(i)], p);
    };
    for (int r = 0; r < plan.liveRules; ++r) ruleReads(r, false, [&](int v, int p) { note(note, v, p); });
    // A value that some ways of a rule read and that a later rule reads on
    // every way is computed before the rule, once.
    for (int r = 0; r < plan.liveRules; ++r) {
        hoisted[static_cast<std::size_t>(r)].clear();
        const std::uint64_t inRule = std::uint64_t{7} << phaseOf(r, conditionA);
        for (int v = 0; v < valueCount; ++v) {
            const int first = firstAlways[static_cast<std::size_t>(v)];
            if (first >= phaseOf(r + 1, conditionA) && first < 64 &&
                (readPhases[static_cast<std::size_t>(v)] & inRule) != 0) {
                hoisted[static_cast<std::size_t>(r)].push(v);
            }
        }
    }
}

std::size_t DecisionCompiler::emitSide(const DecisionPlan& plan, bool isRed) {
    as.align16();
    const std::size_t start = as.size();
    red = isRed;
    storeCount = 0;
    jumpCount = 0;
    const Xmm sum{0};
    as.moveImmediate(constantsArg, reinterpret_cast<std::uint64_t>(constants));
    readBack.fill(false);
    setUpValues(plan);
    noteReads(plan);
    // Each value is computed where the code first reads it on its way: a
    // value that only some ways read costs nothing on the others.
    xorpd(sum, sum);
    for (int r = 0; r < plan.liveRules; ++r) {
        currentRule = r;
        phase = phaseOf(r, conditionA);
        const ValueList& early = hoisted[static_cast<std::size_t>(r)];
        for (int i = 0; i < early.count; ++i) ensure(early.values[static_cast<std::size_t>(i)]);
        rule(plan.rules[r]);
    }
    // Blue's x is mirrored; the force is returned as it stands, x and y.
    if (!isRed) xorpd(sum, signMask());
    as.ret();
    dropUnreadStores();
    return start;
}

// Takes out the stores of the values the side never reads back, moving the
// code after each one back, and sets every jump's displacement anew.
void DecisionCompiler::dropUnreadStores() {
    // dropped[k]: the bytes of the dropped stores among the first k.
    std::array<int, std::tuple_size_v<decltype(stores)> + 1> dropped;
    dropped[0] = 0;
    for (int k = 0; k < storeCount; ++k) {
        const StoreSite& store = stores[static_cast<std::size_t>(k)];
        dropped[static_cast<std::size_t>(k) + 1] =
            dropped[static_cast<std::size_t>(k)] + (readBack[store.value] ? 0 : store.end - store.start);
    }
    if (dropped[static_cast<std::size_t>(storeCount)] == 0) return;
    // Each run of code between two dropped stores moves back by the bytes
    // dropped before it.
    std::uint8_t* code = as.data();
    int to = 0, from = 0;
    const auto moveRun = [&](int end) {
        if (to != from) std::memmove(code + to, code + from, static_cast<std::size_t>(end - from));
        to += end - from;
    };
    for (int k = 0; k < storeCount; ++k) {
        const StoreSite& store = stores[static_cast<std::size_t>(k)];
        if (readBack[store.value]) continue;
        if (to == 0 && from == 0) to = from = store.start;
        moveRun(store.start);
        from = store.end;
    }
    moveRun(static_cast<int>(as.size()));
    as.truncate(static_cast<std::size_t>(to));
    for (int j = 0; j < jumpCount; ++j) {
        const JumpSite& jump = jumps[static_cast<std::size_t>(j)];
        as.writeDisplacement(jump.site - dropped[static_cast<std::size_t>(jump.storesBeforeSite)],
                             jump.target - dropped[static_cast<std::size_t>(jump.storesBeforeTarget)]);
    }
}

// Whether compiled code uses AVX: where the processor and the system have
// it, unless sse2CodeAsked.
bool codeUsesAvx() {
    static const bool avx = [] {
        if (sse2CodeAsked()) return false;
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
        const std::size_t redStart = compiler.emitSide(plan, true);
        const std::size_t blueStart = compiler.emitSide(plan, false);
        const std::uint8_t* at = nullptr;
        std::shared_ptr<const void> code = codeMemory().place(compiler.code(), compiler.size(), at);
        if (!code) return nullptr;
        decision->red = reinterpret_cast<CompiledDecide>(const_cast<std::uint8_t*>(at + redStart));
        decision->blue = reinterpret_cast<CompiledDecide>(const_cast<std::uint8_t*>(at + blueStart));
        decision->code = std::move(code);
        return decision;
    } catch (const x86::AssemblerError&) {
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
// are let go, least recently used first. With 2048 plans a 300-generation
// one-lineage evolution compiles 0.3 % more often than with 8192, in 33 MB
// instead of 63 MB; a default one (462 000 plans) 698 000 times instead of
// 521 000, about 1 % of its time, in 51 MB instead of 125 MB.
constexpr int shardCount = 16;
constexpr std::size_t shardCapacity = 128;

struct CacheEntry {
    std::shared_ptr<const CompiledDecision> decision;
    std::uint64_t lastUse = 0;
};

struct SignatureHash {
    std::size_t operator()(const PlanSignature& signature) const { return signature.hash(); }
};

struct CacheShard {
    std::mutex mutex;
    std::unordered_map<PlanSignature, CacheEntry, SignatureHash> entries;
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
        if (entry.lastUse < keepFrom && entry.decision.use_count() == 1) {
            it = shard.entries.erase(it);
        } else {
            ++it;
        }
    }
}

// Appends the fields of a plan to a signature's bytes, each as its bytes
// in memory.
class SignatureWriter {
public:
    explicit SignatureWriter(PlanSignature& signature)
        : out(reinterpret_cast<unsigned char*>(signature.words.data())), signature(signature) {}
    ~SignatureWriter() {
        signature.wordCount = static_cast<int>((used + 7) / 8);
    }

    template <class T>
    void append(const T& value) {
        static_assert(std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>);
        // maxBytes bounds every plan; a plan it does not bound is a fault
        // here, not a signature that runs past its words.
        if (sizeof value > sizeof signature.words - used) std::abort();
        std::memcpy(out + used, &value, sizeof value);
        used += sizeof value;
    }
    void append(double value) { append(std::bit_cast<std::uint64_t>(value)); }
    void append(bool value) { append(static_cast<std::uint8_t>(value ? 1 : 0)); }

    template <int capacity>
    void appendOps(const FeatureOps<capacity>& ops) {
        for (int i = 0; i < ops.size(); ++i) {
            append(ops.ops[i].a);
            append(ops.ops[i].b);
            append(ops.ops[i].slot);
        }
        for (const std::uint8_t end : ops.ends) append(end);
    }

private:
    unsigned char* out;
    std::size_t used = 0;
    PlanSignature& signature;
};

}  // namespace

std::size_t PlanSignature::hash() const {
    std::uint64_t h = static_cast<std::uint64_t>(wordCount);
    for (int i = 0; i < wordCount; ++i) {
        h = (h ^ words[static_cast<std::size_t>(i)]) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    }
    return static_cast<std::size_t>(h);
}

bool PlanSignature::operator==(const PlanSignature& other) const {
    return wordCount == other.wordCount &&
           std::memcmp(words.data(), other.words.data(),
                       sizeof(std::uint64_t) * static_cast<std::size_t>(wordCount)) == 0;
}

PlanSignature planSignature(const DecisionPlan& plan) {
    PlanSignature signature;
    {
        SignatureWriter out(signature);
        out.append(static_cast<std::uint8_t>(plan.liveRules));
        out.appendOps(plan.early);
        out.append(plan.readsFieldFeatures);
        for (int r = 0; r < plan.liveRules; ++r) {
            const PlannedRule& rule = plan.rules[r];
            for (const PlannedCondition* c : {&rule.a, &rule.b}) {
                out.append(c->weightA);
                out.append(c->weightB);
                out.append(c->valueA);
                out.append(c->valueB);
                out.append(c->lessThan);
            }
            out.append(rule.weight);
            for (const PlannedAction& action : rule.actions) {
                out.append(action.weight);
                out.append(action.entry);
            }
            for (const bool o : rule.outcome) out.append(o);
            out.append(rule.readsA);
            for (const bool b : rule.needsB) out.append(b);
            out.appendOps(rule.late);
        }
    }
    return signature;
}

std::uint64_t decisionCompilations() { return compilations.load(std::memory_order_relaxed); }

std::shared_ptr<const CompiledDecision> compiledDecision(const DecisionPlan& plan) {
    if (!canCompileDecisions()) return nullptr;
    static CacheShard shards[shardCount];
    const PlanSignature key = planSignature(plan);
    CacheShard& shard = shards[key.hash() % shardCount];
    {
        const std::lock_guard lock(shard.mutex);
        const auto found = shard.entries.find(key);
        if (found != shard.entries.end()) {
            found->second.lastUse = ++shard.clock;
            return found->second.decision;
        }
    }
    // Compiled outside the lock; two threads meeting a new plan at once may
    // both compile it, and the first to finish is kept.
    std::shared_ptr<const CompiledDecision> decision = compileDecision(plan);
    if (!decision) return nullptr;
    compilations.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard lock(shard.mutex);
    if (shard.entries.size() >= shardCapacity) letGoOfUnused(shard);
    CacheEntry& entry = shard.entries[key];
    if (!entry.decision) entry.decision = std::move(decision);
    entry.lastUse = ++shard.clock;
    return entry.decision;
}

}  // namespace evoball
