// The compiled decisions' assembler against xbyak: every instruction form
// it writes, with every register, base and kind of displacement, must come
// out byte for byte as xbyak encodes it, so that the code of a decision is
// the same whichever of them writes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <xbyak/xbyak.h>

#include "controller/decision_assembler.hpp"

using namespace evoball;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs ours on our assembler and theirs on xbyak; both bytes.
struct Encodings {
    Bytes ours;
    Bytes theirs;
};
// The bytes are copied out before returning, so two results can be held at once although each call
// reuses the same static buffer and generator. For the same reason, calls must not overlap.
Encodings encode(const std::function<void(x86::Assembler&)>& ours,
                 const std::function<void(Xbyak::CodeGenerator&)>& theirs) {
    // The alignment makes an offset into the buffer and its address agree modulo 16, so padding
    // comes out the same whichever of them it is counted from.
    alignas(16) static std::uint8_t buffer[4096];
    x86::Assembler assembler(buffer, sizeof buffer);
    ours(assembler);
    static Xbyak::CodeGenerator generator(4096);
    // The generator outlives the call. Without the reset, its code would follow that of the call
    // before.
    generator.reset();
    theirs(generator);
    return {Bytes(buffer, buffer + assembler.size()),
            Bytes(generator.getCode(), generator.getCode() + generator.getSize())};
}

// Turns bytes into text so that a failed comparison shows both encodings: f2 0f prints as "f2 0f "
// with the high digit first.
std::string hex(const Bytes& bytes) {
    std::string out;
    for (const std::uint8_t byte : bytes) {
        static const char digits[] = "0123456789abcdef";
        out += digits[byte >> 4];
        out += digits[byte & 15];
        out += ' ';
    }
    return out;
}

// The generator only lends its ptr syntax here and emits nothing. The register index and
// displacement are carried over as they are, so both assemblers are given the same operand.
Xbyak::Address memoryOf(Xbyak::CodeGenerator& g, const x86::Mem& m) {
    return g.ptr[Xbyak::Reg64(m.base.index) + m.displacement];
}

// Every base register, with no displacement and displacements at the edges
// of the 8-bit form and beyond (the scratch and constants lie up to 2 KB on).
std::vector<x86::Mem> memoryOperands() {
    std::vector<x86::Mem> all;
    for (int base = 0; base < 16; ++base) {
        // The edges are -128 and 127, the last values that fit in one signed byte; 128 and -129
        // need four. Zero matters per base: rbp and r13 have no form without a displacement and
        // need an explicit zero byte, while rsp and r12 need an extra SIB byte with every
        // displacement. The 16 bases and 10 displacements make 160 operands.
        for (const int displacement : {0, 8, -8, 127, 128, -128, -129, 568, 2040, 1 << 20}) {
            all.push_back(x86::Mem{x86::Gpr{base}, displacement});
        }
    }
    return all;
}

using x86::Prefix;

// One instruction form: our prefix and opcode, and xbyak's mnemonic for
// the register and the memory operand (SSE, then VEX with its source).
struct Form {
    // The name only labels failures.
    const char* name;
    Prefix prefix;
    x86::Opcode opcode;
    bool hasSource;  // a VEX vvvv operand (else it encodes as 1111)
    bool takesRegister;  // the second operand may be a register
    bool takesMemory;    // and memory
    // The register comes first and the other operand second, for stores too. A store's function
    // swaps them when it calls xbyak.
    std::function<void(Xbyak::CodeGenerator&, const Xbyak::Xmm&, const Xbyak::Operand&)> sse;
    // The middle register is the source. Forms without one ignore it.
    std::function<void(Xbyak::CodeGenerator&, const Xbyak::Xmm&, const Xbyak::Xmm&,
                       const Xbyak::Operand&)>
        vex;
};

// Builds a form whose two encodings differ in xbyak only by a leading v: addsd calls g.addsd(r, o)
// and g.vaddsd(r, s, o). The three flags are true, so it is tested with a source and with both
// register and memory operands. Prefix and opcode are given separately because they are what our
// assembler is told.
#define EVOBALL_ARITHMETIC_FORM(mnemonic, prefix, opcode)                                          \
    Form {                                                                                         \
        #mnemonic, prefix, opcode, true, true, true,                                                    \
            [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Operand& o) {            \
                g.mnemonic(r, o);                                                                  \
            },                                                                                     \
            [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Xmm& s,                  \
               const Xbyak::Operand& o) { g.v##mnemonic(r, s, o); }                                \
    }

// The forms share opcodes: addsd and addpd are both x86::add and differ in the prefix alone, so a
// mix-up of prefixes shows here.
std::vector<Form> forms() {
    return {
        EVOBALL_ARITHMETIC_FORM(subsd, Prefix::pF2, x86::sub),
        EVOBALL_ARITHMETIC_FORM(mulsd, Prefix::pF2, x86::mul),
        EVOBALL_ARITHMETIC_FORM(addsd, Prefix::pF2, x86::add),
        EVOBALL_ARITHMETIC_FORM(divsd, Prefix::pF2, x86::div),
        EVOBALL_ARITHMETIC_FORM(sqrtsd, Prefix::pF2, x86::sqrt),
        EVOBALL_ARITHMETIC_FORM(xorpd, Prefix::p66, x86::xorPacked),
        EVOBALL_ARITHMETIC_FORM(unpcklpd, Prefix::p66, x86::unpckl),
        EVOBALL_ARITHMETIC_FORM(addpd, Prefix::p66, x86::add),
        EVOBALL_ARITHMETIC_FORM(mulpd, Prefix::p66, x86::mul),
        Form{"movhpd load", Prefix::p66, x86::movHigh, true, false, true,
             [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Operand& o) {
                 // This mnemonic wants an address and not a general operand. The conversion holds
                 // because the form's flags let only memory operands through. Its VEX version has
                 // a source, from which the low half of the result is taken.
                 g.movhpd(r, o.getAddress());
             },
             [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Xmm& s,
                const Xbyak::Operand& o) { g.vmovhpd(r, s, o.getAddress()); }},
        Form{"movupd load", Prefix::p66, x86::movLoad, false, false, true,
             [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Operand& o) {
                 g.movupd(r, o.getAddress());
             },
             [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Xmm&,
                const Xbyak::Operand& o) { g.vmovupd(r, o.getAddress()); }},
        Form{"movsd load", Prefix::pF2, x86::movLoad, false, false, true,
             [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Operand& o) {
                 g.movsd(r, o.getAddress());
             },
             [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Xmm&,
                const Xbyak::Operand& o) { g.vmovsd(r, o.getAddress()); }},
        Form{"movsd store", Prefix::pF2, x86::movStore, false, false, true,
             [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Operand& o) {
                 // The memory operand is the destination, yet the register remains the one passed
                 // as r, as in the load.
                 g.movsd(o.getAddress(), r);
             },
             [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Xmm&,
                const Xbyak::Operand& o) { g.vmovsd(o.getAddress(), r); }},
        Form{"movupd store", Prefix::p66, x86::movStore, false, false, true,
             [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Operand& o) {
                 g.movupd(o.getAddress(), r);
             },
             [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Xmm&,
                const Xbyak::Operand& o) { g.vmovupd(o.getAddress(), r); }},
        Form{"movapd", Prefix::p66, x86::movAligned, false, true, false,
             [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Operand& o) {
                 // Tested between registers only, so the operand is passed on without being turned
                 // into an address.
                 g.movapd(r, o);
             },
             [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Xmm&,
                const Xbyak::Operand& o) { g.vmovapd(r, o); }},
        Form{"ucomisd", Prefix::p66, x86::ucomi, false, true, true,
             [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Operand& o) {
                 g.ucomisd(r, o);
             },
             [](Xbyak::CodeGenerator& g, const Xbyak::Xmm& r, const Xbyak::Xmm&,
                const Xbyak::Operand& o) { g.vucomisd(r, o); }},
    };
}

#undef EVOBALL_ARITHMETIC_FORM

}  // namespace

// Goes through each form in SSE and VEX, with each of the 16 registers and each operand the form
// takes, and compares one instruction at a time.
TEST(DecisionAssembler, EveryFormIsEncodedAsXbyakEncodesIt) {
    int compared = 0;
    for (const Form& form : forms()) {
        for (const bool vex : {false, true}) {
            for (int reg = 0; reg < 16; ++reg) {
                // The source register only changes the VEX vvvv field.
                for (int source = 0; source < (vex && form.hasSource ? 16 : 1); source += 5) {
                    // Sources step through 0, 5, 10 and 15, which sets and clears each of the four
                    // bits of the field. Forms without a source run once with 0, which VEX stores
                    // inverted as 1111.
                    const x86::Xmm ours{reg}, ourSource{form.hasSource ? source : 0};
                    const Xbyak::Xmm theirs(reg), theirSource(form.hasSource ? source : 0);
                    // Takes the same operand twice, in our type and in xbyak's. It is generic
                    // because ours is either an Xmm or a Mem, and that type picks the overload of
                    // sse or vex.
                    const auto check = [&](const auto& operand, const Xbyak::Operand& theirOperand,
                                           const std::string& what) {
                        const Encodings e = encode(
                            [&](x86::Assembler& a) {
                                if (vex) {
                                    a.vex(form.prefix, form.opcode, ours, ourSource, operand);
                                } else {
                                    a.sse(form.prefix, form.opcode, ours, operand);
                                }
                            },
                            [&](Xbyak::CodeGenerator& g) {
                                if (vex) {
                                    form.vex(g, theirs, theirSource, theirOperand);
                                } else {
                                    form.sse(g, theirs, theirOperand);
                                }
                            });
                        // A failed assertion returns from this lambda only. The loops go on, so
                        // one run reports every mismatch, and the count leaves failures out.
                        ASSERT_EQ(hex(e.ours), hex(e.theirs))
                            << form.name << (vex ? " (VEX) xmm" : " xmm") << reg << ", " << what;
                        ++compared;
                    };
                    if (form.takesRegister) {
                        for (int rm = 0; rm < 16; ++rm) {
                            check(x86::Xmm{rm}, Xbyak::Xmm(rm), "xmm" + std::to_string(rm));
                        }
                    }
                    if (!form.takesMemory) continue;
                    // Used just to spell addresses, apart from the generator inside encode that
                    // writes the code.
                    Xbyak::CodeGenerator addressing(64);
                    for (const x86::Mem& m : memoryOperands()) {
                        check(m, memoryOf(addressing, m),
                              "[r" + std::to_string(m.base.index) + " + " +
                                  std::to_string(m.displacement) + "]");
                    }
                }
            }
        }
    }
    // Guards against a table or loop that has become nearly empty, in which case nothing could
    // fail. One arithmetic form alone gives (1 + 4) × 16 × (16 + 160) = 14080 comparisons.
    EXPECT_GT(compared, 10000);
}

TEST(DecisionAssembler, ImmediatesJumpsReturnAndPaddingAreEncodedAsXbyakEncodesThem) {
    // Values with no high bits, sign-extended 32-bit ones and full 64-bit ones.
    for (const std::uint64_t value :
         {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0x7fffffff}, std::uint64_t{0xffffffff},
          std::uint64_t{0x100000000}, std::uint64_t{0xffffffff80000000},
          std::uint64_t{0xfffffffffffffffe}, std::uint64_t{0x00007f1234567890},
          std::uint64_t{0x8000000000000000}}) {
        for (const int reg : {0, 7, 8, 15}) {
            // The length depends on the value: 0xffffffff fits a 32-bit move that clears the high
            // half but not a sign-extended one, and 0xffffffff80000000 is the reverse. Registers 8
            // and 15 also need the extension bit in the REX prefix.
            const Encodings e =
                encode([&](x86::Assembler& a) { a.moveImmediate(x86::Gpr{reg}, value); },
                       [&](Xbyak::CodeGenerator& g) { g.mov(Xbyak::Reg64(reg), value); });
            EXPECT_EQ(hex(e.ours), hex(e.theirs)) << "mov r" << reg << ", " << value;
        }
    }
    // Forward jumps over code of a few lengths, two labels bound at one place.
    for (const int gap : {0, 1, 127, 128, 300}) {
        const Encodings e = encode(
            [&](x86::Assembler& a) {
                // Each jump has a label of its own, since a label of ours accepts a single jump.
                // That is why above and notAbove are separate although they are bound at the same
                // place.
                x86::Label above, below, notAbove, notBelow, done;
                a.ja(above);
                a.jb(below);
                a.jbe(notAbove);
                a.jae(notBelow);
                // A ret is one byte long, so the gap is counted in bytes.
                for (int k = 0; k < gap; ++k) a.ret();
                a.bind(above);
                a.bind(notAbove);
                a.jmp(done);
                a.bind(below);
                a.bind(notBelow);
                a.bind(done);
                a.ret();
            },
            [&](Xbyak::CodeGenerator& g) {
                Xbyak::Label above, below, notAbove, notBelow, done;
                // T_NEAR makes xbyak write a 32-bit displacement whatever the distance, so ours
                // must use the long form too. With gap 0, ja skips the three six-byte jumps after
                // it and its displacement is 18.
                g.ja(above, Xbyak::CodeGenerator::T_NEAR);
                g.jb(below, Xbyak::CodeGenerator::T_NEAR);
                g.jbe(notAbove, Xbyak::CodeGenerator::T_NEAR);
                g.jae(notBelow, Xbyak::CodeGenerator::T_NEAR);
                for (int k = 0; k < gap; ++k) g.ret();
                g.L(above);
                g.L(notAbove);
                g.jmp(done, Xbyak::CodeGenerator::T_NEAR);
                g.L(below);
                g.L(notBelow);
                g.L(done);
                g.ret();
            });
        EXPECT_EQ(hex(e.ours), hex(e.theirs)) << "jumps over " << gap << " bytes";
    }
    // Padding to 16 bytes from every offset (xbyak's buffer is page-aligned).
    for (int offset = 0; offset < 32; ++offset) {
        // The 32 offsets go through two full rounds: 0 and 16 need no padding, 1 and 17 need 15
        // bytes. The filler bytes are compared along with their number.
        const Encodings e = encode(
            [&](x86::Assembler& a) {
                for (int k = 0; k < offset; ++k) a.ret();
                a.align16();
            },
            [&](Xbyak::CodeGenerator& g) {
                for (int k = 0; k < offset; ++k) g.ret();
                g.align(16);
            });
        EXPECT_EQ(hex(e.ours), hex(e.theirs)) << "padding from " << offset;
    }
}

TEST(DecisionAssembler, RefusesAFullBufferAndAReusedLabel) {
    std::uint8_t buffer[32];
    x86::Assembler assembler(buffer, sizeof buffer);
    assembler.ret();
    // Room for one more instruction of the longest kind, then none.
    assembler.moveImmediate(x86::rax, 0x00007f1234567890);
    assembler.moveImmediate(x86::rax, 0x00007f1234567890);
    // One byte and two ten-byte moves fill 21 of the 32 bytes. A move of 1 is short enough for the
    // 11 left but is refused all the same: the check keeps room for a longest instruction and does
    // not measure the actual one.
    EXPECT_THROW(assembler.moveImmediate(x86::rax, 1), x86::AssemblerError);
    // Starts again at the beginning of the same buffer, over the code of the first assembler.
    x86::Assembler other(buffer, sizeof buffer);
    x86::Label label;
    other.jmp(label);
    EXPECT_THROW(other.jmp(label), x86::AssemblerError);
    // The refused jump leaves the label usable: it can still be bound once, and only the second
    // bind throws.
    other.bind(label);
    EXPECT_THROW(other.bind(label), x86::AssemblerError);
}
