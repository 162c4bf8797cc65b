// The two English morphologies Debian offers, side by side on the compiled
// Mueller data folder, over the table of forms of the tests
// (tests/tools/english_forms_table.h):
//   - wordnet: the program's (dictionary/english_forms.h): WordNet's
//     exception lists and detachment rules, checked against the headwords
//     and their WordNet classes (cfg/wordclass.cd, cfg/irregular.cd);
//   - hunspell: hunspell-en-us's affix rules through mkdata's Hunspell reader
//     (tools/mkdata/morphology.h): the stems whose paradigm holds the form,
//     kept where they are headwords.
// Counters: reached (forms whose headword is among the bases), first (as the
// first base), wrong (bases that are no base of the form, over the table and
// the words with fixed bases), of the table's forms; the time is per form.
//
// Run by hand, after scripts/build-data BUILD_DIR:
//
//     build/bench/english_morphology_bench --data=build/app/data \
//         --aff="$(dpkg -L hunspell-en-us | grep 'en_US\.aff$')" \
//         --dic="$(dpkg -L hunspell-en-us | grep 'en_US\.dic$')"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/english_forms.h"
#include "dictionary/index_loader.h"
#include "platform/codepage.h"
#include "tests/tools/english_forms_table.h"
#include "tools/mkdata/morphology.h"

namespace {

using english_forms_table::kAlso;
using english_forms_table::kFixed;
using english_forms_table::kForms;

std::string g_data, g_aff, g_dic;

struct Data {
    dictionary::TermTable terms;
    dictionary::WordTable words;
    dictionary::EnglishForms forms;
    std::optional<mkdata::Morphology> hunspell;
};

Data& TheData() {
    static Data* data = [] {
        auto* d = new Data;
        dictionary::LoadIndexTables(g_data, d->terms, d->words);
        d->forms.IndexHeadwords(d->words);
        const std::string problem = d->forms.LoadData(g_data);
        if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
        if (!g_aff.empty() && !g_dic.empty()) d->hunspell = mkdata::Morphology::Load(g_aff, g_dic);
        return d;
    }();
    return *data;
}

std::vector<std::string> WordNetBases(const Data& data, const std::string& form) { return data.forms.BaseForms(form); }

std::vector<std::string> HunspellBases(const Data& data, const std::string& form) {
    std::vector<std::string> bases;
    const std::string upper = platform::UpperCase1251(form);
    for (const std::string& stem : data.hunspell->Lemmas(form)) {
        const std::string base = platform::UpperCase1251(stem);
        if (base != upper && !data.forms.HeadwordLines(base).empty() &&
            std::find(bases.begin(), bases.end(), base) == bases.end())
            bases.push_back(base);
    }
    return bases;
}

bool IsAlso(const char* form, const std::string& base) {
    return std::any_of(std::begin(kAlso), std::end(kAlso),
                       [&](const auto& also) { return std::string_view(also.form) == form && also.headword == base; });
}

template <typename Lemmatise>
void Measure(benchmark::State& state, Lemmatise lemmatise) {
    const Data& data = TheData();
    if (!data.forms.HasWordClasses()) {
        state.SkipWithError("the data folder has no cfg/wordclass.cd: run scripts/build-data with wordnet-base");
        return;
    }
    std::size_t reached = 0, first = 0, wrong = 0;
    for (auto _ : state) {
        reached = first = wrong = 0;
        for (const auto& reach : kForms) {
            const std::vector<std::string> bases = lemmatise(data, reach.form);
            if (std::find(bases.begin(), bases.end(), reach.headword) != bases.end()) ++reached;
            if (!bases.empty() && bases.front() == reach.headword) ++first;
            for (const std::string& base : bases)
                if (base != reach.headword && !IsAlso(reach.form, base)) ++wrong;
        }
        for (const auto& fixed : kFixed) {
            for (const std::string& base : lemmatise(data, fixed.word))
                if (std::find(fixed.bases.begin(), fixed.bases.end(), base) == fixed.bases.end()) ++wrong;
        }
    }
    state.counters["forms"] = static_cast<double>(std::size(kForms));
    state.counters["reached"] = static_cast<double>(reached);
    state.counters["first"] = static_cast<double>(first);
    state.counters["wrong"] = static_cast<double>(wrong);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kForms) + kFixed.size()));
}

void BM_WordNet(benchmark::State& state) { Measure(state, WordNetBases); }
void BM_Hunspell(benchmark::State& state) {
    if (!TheData().hunspell) {
        state.SkipWithError("give --aff and --dic of hunspell-en-us");
        return;
    }
    Measure(state, HunspellBases);
}
BENCHMARK(BM_WordNet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hunspell)->Unit(benchmark::kMicrosecond);

// What the window's start-up adds: the headwords indexed and both files read.
void BM_LoadForms(benchmark::State& state) {
    const Data& data = TheData();
    for (auto _ : state) {
        dictionary::EnglishForms forms;
        forms.IndexHeadwords(data.words);
        benchmark::DoNotOptimize(forms.LoadData(g_data));
    }
}
BENCHMARK(BM_LoadForms)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data=", 7) == 0) g_data = std::string(argv[i] + 7) + "/";
        else if (std::strncmp(argv[i], "--aff=", 6) == 0) g_aff = argv[i] + 6;
        else if (std::strncmp(argv[i], "--dic=", 6) == 0) g_dic = argv[i] + 6;
        else rest.push_back(argv[i]);
    }
    if (g_data.empty()) {
        std::fprintf(stderr, "usage: english_morphology_bench --data=FOLDER [--aff=en_US.aff --dic=en_US.dic]\n");
        return 2;
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
