# The audio path of libquenta: PCM utilities, PCM queues, the PCM stream layer, the PCM buffer
# manager, the audio adaptation layer with its codec registry and SBC codec adapter, and the WAV
# functions. Included by the library's CMakeLists.txt; paths are relative to bt-stack/.
target_sources(quenta PRIVATE
  quenta/avaal/qjavcodecs.cpp
  quenta/avaal/qjavsbc.cpp
  quenta/avaal/qjpcm.cpp
  quenta/avaal/qjpcm_avaal.cpp
  quenta/avaal/qjavaal_negotiation.cpp
  quenta/avaal/qjpcm_q.cpp
  quenta/avaal/qjpcmbuf.cpp
  quenta/avaal/qjpcmbuf_tobt.cpp
  quenta/avaal/qjpcmbuf_tohw.cpp
  quenta/avaal/wav.cpp
  quenta/utils/qjpcmutils.cpp
)
# The stack kit's SBC codec, built into the library with the rest of the kit, is Debian's libsbc.
target_link_libraries(quenta PRIVATE PkgConfig::STACKKIT_SBC)

zorv_add_gtest(quenta_pcmutils_tests THREADED
  SOURCES quenta/utils/tests/PcmUtilsTest.cpp
  LIBS quenta stackkit_control)

zorv_add_gtest(quenta_wav_tests THREADED
  SOURCES quenta/avaal/tests/WavTest.cpp
  LIBS quenta stackkit_control zorv_testsupport)

zorv_add_gtest(quenta_pcmq_tests THREADED
  SOURCES quenta/avaal/tests/PcmQueueTest.cpp
  LIBS quenta stackkit_control zorv_testsupport)

zorv_add_gtest(quenta_pcm_stream_tests THREADED
  SOURCES quenta/avaal/tests/PcmStreamTest.cpp
  LIBS quenta stackkit_control)

zorv_add_gtest(quenta_pcmbuf_tests THREADED
  SOURCES quenta/avaal/tests/PcmBufferManagerTest.cpp
  LIBS quenta stackkit_control)

zorv_add_gtest(quenta_avaal_tests THREADED
  SOURCES
    quenta/avaal/tests/AdaptationLayerTest.cpp
    quenta/avaal/tests/SbcCodecTest.cpp
  LIBS quenta stackkit_control PkgConfig::STACKKIT_SBC)

# The WAV reader takes files the application gives it: arbitrary files go through its header
# checks and its reading of parts stored back to back (seeds: fuzz/make_corpus.py).
zorv_add_fuzzer(quenta_wav_fuzzer
  SOURCES quenta/avaal/fuzz/WavReadFuzzer.cpp
  LIBS quenta
  INSTRUMENT quenta
  CORPUS quenta/avaal/fuzz/wav-corpus)
