# Small export and AVI clips of every model, codec and AVI variant, written
# by qv-clipwriter into OUT/fuzz_export_reader and OUT/fuzz_avi_reader.
# cmake -DCLIPWRITER=... -DOUT=... -P clip_seeds.cmake
set(export_clips
  "KVRT900 --model KVRT900 --size 176x144"
  "KVRT900_ms --model KVRT900 --size 352x240 --frames 2"
  "VM3300 --model VM3300 --size 176x144"
  "VM3300_ms --model VM3300 --size 352x288 --frames 2"
  "VM3308R --model VM3308R --size 176x144"
  "QM2070 --model QM2070 --size 176x144"
  "QM2080 --model QM2080 --size 176x144"
  "QM2010 --model QM2010 --size 176x144"
  "named --model QM2070 --named --size 176x144"
  "mpeg4 --model QM2070 --mpeg4 --size 176x144"
  "mjpeg420 --model QM2070 --mjpeg 420 --size 64x48 --frames 2"
  "mjpeg422 --model QM2080 --mjpeg 422 --size 64x48 --frames 2"
  "ipch --model QM2070 --ipch 3 --size 176x144"
  "bank --model QM2070 --bank FRONT --size 176x144"
  "checkblock --model QM2010 --check-block 32 --size 176x144"
  "total --model VM3300 --total 99 --size 176x144 --no-audio")
set(avi_clips
  "v1_qa --avi 1 --audio qa --size 176x144"
  "v1_ms --avi 1 --audio qb --size 352x240 --frames 2"
  "v2_qb --avi 2 --audio qb --size 176x144"
  "v2_pcm --avi 2 --audio pcm --ext1 --ipch 2 --size 176x144"
  "v3_qa --avi 3 --audio qa --empty-every 2 --size 176x144"
  "v3_pcm --avi 3 --audio pcm --no-check --size 176x144"
  "v3_kind0 --avi 3 --kind 0 --no-audio --size 176x144"
  "v3_kind1 --avi 3 --kind 1 --no-audio --size 176x144"
  "v3_kind3 --avi 3 --kind 3 --check-block 32 --size 176x144"
  "v3_kind4 --avi 3 --kind 4 --size 176x144")

function(write_clips dir ext)
  file(MAKE_DIRECTORY ${OUT}/${dir})
  foreach(entry IN LISTS ARGN)
    separate_arguments(args UNIX_COMMAND "${entry}")
    list(POP_FRONT args name)
    execute_process(
      COMMAND ${CLIPWRITER} ${OUT}/${dir}/${name}.${ext} --frames 3 --gop 2 ${args}
      RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "qv-clipwriter ${name}: ${err}")
    endif()
  endforeach()
endfunction()

write_clips(fuzz_export_reader exp ${export_clips})
write_clips(fuzz_avi_reader avi ${avi_clips})
