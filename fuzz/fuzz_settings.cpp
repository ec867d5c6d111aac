// Settings files: any bytes go through the reader as a hive load and an
// import would; whatever is accepted must write out and read back to the same
// keys and values, byte for byte, and write out the same way again.
#include <platform/RegFile.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace lingwin;

namespace {

// The tree the operations of one root build, as a hive load does.
CRegTree Build(const CRegFileParse& parse, HKEY root) {
    CRegTree tree;
    for (const CRegFileOp& op : parse.ops) {
        if (op.root != root)
            continue;
        CRegKeyNode* node = tree.FindOrCreate(op.path);
        if (op.kind == CRegFileOp::SetValue)
            node->SetValue(op.name, op.value);
    }
    return tree;
}

bool SameTree(const CRegKeyNode& a, const CRegKeyNode& b) {
    std::vector<std::pair<const CRegKeyNode*, const CRegKeyNode*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->Name() != y->Name() || x->Values().size() != y->Values().size())
            return false;
        for (size_t i = 0; i < x->Values().size(); ++i) {
            const CRegNamedValue& v = x->Values()[i];
            const CRegNamedValue& w = y->Values()[i];
            if (v.name != w.name || !(v.value == w.value))
                return false;
        }
        const auto xs = x->SubKeys();
        const auto ys = y->SubKeys();
        if (xs.size() != ys.size())
            return false;
        for (size_t i = 0; i < xs.size(); ++i)
            pending.emplace_back(xs[i], ys[i]);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)ParseRegFile(bytes, true);
    const CRegFileParse parse = ParseRegFile(bytes, false);
    if (!parse.ok)
        return 0;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const CRegTree tree = Build(parse, root);
        const CRegTree copy(tree);
        if (!SameTree(tree.Root(), copy.Root()))
            std::abort();
        const QByteArray written = SerializeRegFile(tree.Root(), root, QString());
        const CRegFileParse again = ParseRegFile(written, false);
        if (!again.ok)
            std::abort();
        const CRegTree back = Build(again, root);
        if (!SameTree(tree.Root(), back.Root()))
            std::abort();
        if (SerializeRegFile(back.Root(), root, QString()) != written)
            std::abort();
    }
    return 0;
}
