#include <platform/FreeMemory.h>

#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

using namespace lingwin;

class TestFreeMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What a big run leaves: many small blocks freed, with a few kept all
    // over the heap, so the allocator cannot give the space back by itself.
    void freedBlocksBetweenKeptOnesGoBack() {
#ifdef LINGWIN_SANITIZED_BUILD
        QSKIP("the sanitizers' allocator keeps its own free memory");
#endif
        constexpr std::size_t kBlock = 1000, kBlocks = 200000; // about 200 MB
        std::vector<std::unique_ptr<char[]>> blocks(kBlocks);
        for (auto& b : blocks) {
            b.reset(new char[kBlock]);
            std::memset(b.get(), 1, kBlock);
        }
        const std::size_t full = ResidentBytes();
        QVERIFY(full > 150u * 1024 * 1024);
        for (std::size_t i = 0; i < kBlocks; ++i)
            if (i % 64 != 63)
                blocks[i].reset();
        const std::size_t freed = ResidentBytes();
        // Still held: this is what the program would keep.
        QVERIFY2(full - std::min(full, freed) < 50u * 1024 * 1024, "the allocator gave it back by itself");

        // Less free than asked for: nothing done.
        QCOMPARE(ReturnFreeMemory(std::size_t(1) << 40), std::size_t(0));
        QVERIFY(freed - std::min(freed, ResidentBytes()) < 20u * 1024 * 1024);

        const std::size_t returned = ReturnFreeMemory(32u << 20);
        const std::size_t after = ResidentBytes();
        QVERIFY2(returned > 120u * 1024 * 1024, QByteArray::number(qulonglong(returned)).constData());
        QVERIFY(after < freed);
        // The kept blocks are untouched.
        for (std::size_t i = 63; i < kBlocks; i += 64)
            QCOMPARE(blocks[i][kBlock - 1], char(1));
    }
};

QTEST_GUILESS_MAIN(TestFreeMemory)
#include "test_free_memory.moc"
