<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>AccountSecurityScreen</name>
    <message>
        <source>Account &amp; security</source>
        <translation>账号与安全</translation>
    </message>
    <message>
        <source>At least 8 characters. A longer password is recommended.</source>
        <translation>至少 8 个字符，建议使用较长密码。</translation>
    </message>
    <message>
        <source>Change password</source>
        <translation>修改密码</translation>
    </message>
    <message>
        <source>Confirm new password</source>
        <translation>确认新密码</translation>
    </message>
    <message>
        <source>Get code</source>
        <translation>获取验证码</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>隐藏密码</translation>
    </message>
    <message>
        <source>Link a phone number to this account first.</source>
        <translation>当前账号未绑定手机号，请先绑定手机号</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>新密码</translation>
    </message>
    <message>
        <source>Password not set</source>
        <translation>未设置密码</translation>
    </message>
    <message>
        <source>Password set</source>
        <translation>已设置密码</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>手机号</translation>
    </message>
    <message>
        <source>Please enter the verification code</source>
        <translation>请输入验证码</translation>
    </message>
    <message>
        <source>Resend code in %1 seconds</source>
        <translation>%1秒后重新发送</translation>
    </message>
    <message>
        <source>Send a code to your current linked phone number</source>
        <translation>向当前绑定手机号发送专用验证码</translation>
    </message>
    <message>
        <source>Set password</source>
        <translation>设置密码</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>显示密码</translation>
    </message>
    <message>
        <source>Verification code</source>
        <translation>验证码</translation>
    </message>
</context>
<context>
    <name>AccountSecurityViewModel</name>
    <message>
        <source>Code sent</source>
        <translation>验证码已发送</translation>
    </message>
    <message>
        <source>Could not save password. Check the code and try again.</source>
        <translation>设置密码失败，请检查验证码后重试</translation>
    </message>
    <message>
        <source>Failed to send verification code</source>
        <translation>发送短信验证码失败</translation>
    </message>
    <message>
        <source>Login failed</source>
        <translation>登录失败</translation>
    </message>
    <message>
        <source>Password saved. You can now log in with your phone and password.</source>
        <translation>密码已设置，可以使用手机号和密码登录</translation>
    </message>
    <message>
        <source>Passwords do not match</source>
        <translation>两次输入的密码不一致</translation>
    </message>
    <message>
        <source>Use 8–128 characters and no more than 512 bytes</source>
        <translation>密码需为 8–128 个字符，且不超过 512 字节</translation>
    </message>
</context>
<context>
    <name>AdaptiveAppDialog</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>AgreementInline</name>
    <message>
        <source> and </source>
        <translation>和</translation>
    </message>
    <message>
        <source>I have read and agree to the </source>
        <translation>我已阅读并同意</translation>
    </message>
    <message>
        <source>Please agree to the terms and privacy policy first</source>
        <translation>请先同意用户协议和隐私政策</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>隐私政策</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>用户协议</translation>
    </message>
</context>
<context>
    <name>AllResumesPage</name>
    <message>
        <source>Add resume</source>
        <translation>添加简历</translation>
    </message>
    <message>
        <source>All resumes</source>
        <translation>全部简历</translation>
    </message>
    <message>
        <source>Create blank resume</source>
        <translation>新建空白简历</translation>
    </message>
    <message>
        <source>Failed to load</source>
        <translation>加载失败</translation>
    </message>
    <message>
        <source>Import resume file</source>
        <translation>导入简历文件</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>正在加载</translation>
    </message>
    <message>
        <source>No resumes available</source>
        <translation>没有可用的简历</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
</context>
<context>
    <name>AnswerInstructionEditorDialog</name>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Edit answer prompt</source>
        <translation>编辑回答提示词</translation>
    </message>
    <message>
        <source>For example:</source>
        <translation>例如：</translation>
    </message>
    <message>
        <source>I ran payments, 500k orders a day</source>
        <translation>我负责过支付对账，日均 50 万笔</translation>
    </message>
    <message>
        <source>New prompt</source>
        <translation>新建提示词</translation>
    </message>
    <message>
        <source>Prompt content</source>
        <translation>提示词内容</translation>
    </message>
    <message>
        <source>Prompt name</source>
        <translation>提示词名称</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Short answers, one line per point</source>
        <translation>回答简短一些，每个要点一句话</translation>
    </message>
    <message>
        <source>Spoken style, not written</source>
        <translation>用口语化的表达，避免书面语</translation>
    </message>
</context>
<context>
    <name>AnswerInstructionsPicker</name>
    <message>
        <source>Answer prompts</source>
        <translation>回答提示词</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this instruction?</source>
        <translation>确定要删除这个指令吗？此操作无法撤销。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Default answer style</source>
        <translation>默认回答方式</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Delete Instruction</source>
        <translation>删除指令</translation>
    </message>
    <message>
        <source>Edit answer prompt</source>
        <translation>编辑回答提示词</translation>
    </message>
    <message>
        <source>Failed to delete the prompt. Try again.</source>
        <translation>提示词删除失败，请重试</translation>
    </message>
    <message>
        <source>Failed to select the prompt. Try again.</source>
        <translation>提示词选择失败，请重试</translation>
    </message>
    <message>
        <source>New prompt</source>
        <translation>新建提示词</translation>
    </message>
    <message>
        <source>No custom answer prompts yet</source>
        <translation>还没有自定义回答提示词</translation>
    </message>
    <message>
        <source>Use no additional answer requirements</source>
        <translation>不添加额外的回答要求</translation>
    </message>
</context>
<context>
    <name>AppDelegate</name>
    <message>
        <source>Quit Kestrova</source>
        <translation>退出Kestrova</translation>
    </message>
    <message>
        <source>Show Kestrova</source>
        <translation>显示Kestrova</translation>
    </message>
</context>
<context>
    <name>AppLocale</name>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>AppRouter</name>
    <message>
        <source>No route for location: %1</source>
        <translation>找不到此位置对应的页面：%1</translation>
    </message>
    <message>
        <source>The page could not be opened: %1</source>
        <translation>无法打开页面：%1</translation>
    </message>
    <message>
        <source>Too many redirects: %1</source>
        <translation>重定向次数过多：%1</translation>
    </message>
</context>
<context>
    <name>AppUpdatePrompt</name>
    <message>
        <source>New version available</source>
        <translation>有新版本可用</translation>
    </message>
</context>
<context>
    <name>AppcastSoftwareUpdater</name>
    <message>
        <source>Update check failed</source>
        <translation>更新检查失败</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>更新失败</translation>
    </message>
    <message>
        <source>Package verification failed, please retry</source>
        <translation>安装包校验失败，请重试</translation>
    </message>
</context>
<context>
    <name>AsyncResumeImportScreen</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Import resume</source>
        <translation>导入简历</translation>
    </message>
    <message>
        <source>Read resume</source>
        <translation>解析简历</translation>
    </message>
    <message>
        <source>Resume preview will appear here</source>
        <translation>简历预览稍后会显示在这里</translation>
    </message>
    <message>
        <source>Upload file</source>
        <translation>上传文件</translation>
    </message>
</context>
<context>
    <name>AsyncResumeImportViewModel</name>
    <message>
        <source>, </source>
        <comment>separator between skills</comment>
        <translation>、</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>处理完成</translation>
    </message>
    <message>
        <source>Confirming</source>
        <translation>确认中</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>已完成</translation>
    </message>
    <message>
        <source>Education</source>
        <translation>教育经历</translation>
    </message>
    <message>
        <source>Experience</source>
        <translation>工作经历</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>处理失败</translation>
    </message>
    <message>
        <source>Import failed. %1 points will be refunded</source>
        <translation>导入失败，%1 Kestrova点将原路退回</translation>
    </message>
    <message>
        <source>Personal Info</source>
        <translation>个人信息</translation>
    </message>
    <message>
        <source>Preparing</source>
        <translation>准备中</translation>
    </message>
    <message>
        <source>Preparing the file</source>
        <translation>正在准备文件</translation>
    </message>
    <message>
        <source>Processing</source>
        <translation>处理中</translation>
    </message>
    <message>
        <source>Processing the resume failed, please upload it again</source>
        <translation>简历处理失败，请重新上传</translation>
    </message>
    <message>
        <source>Projects</source>
        <translation>项目经历</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>排队中</translation>
    </message>
    <message>
        <source>Reading complete, opening the resume</source>
        <translation>解析完成，正在打开简历</translation>
    </message>
    <message>
        <source>Reading the resume</source>
        <translation>正在解析简历</translation>
    </message>
    <message>
        <source>Resume imported</source>
        <translation>简历已导入</translation>
    </message>
    <message>
        <source>Skills</source>
        <translation>技能</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>自我评价</translation>
    </message>
    <message>
        <source>The task is queued</source>
        <translation>任务正在排队</translation>
    </message>
    <message>
        <source>This import uses %1 points</source>
        <translation>本次导入使用 %1 Kestrova点</translation>
    </message>
    <message>
        <source>Upload complete, creating the task</source>
        <translation>上传完成，正在创建任务</translation>
    </message>
    <message>
        <source>Uploading the file</source>
        <translation>正在上传文件</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>等待中</translation>
    </message>
    <message>
        <source>Writing the resume</source>
        <translation>正在生成简历</translation>
    </message>
</context>
<context>
    <name>AudioPreflightPanel</name>
    <message>
        <source>Audio permissions and check</source>
        <translation>音频权限与检测</translation>
    </message>
    <message>
        <source>Check audio</source>
        <translation>检测音频</translation>
    </message>
    <message>
        <source>Computer sound was received in this check.</source>
        <translation>已在本轮检测中收到电脑声音。</translation>
    </message>
    <message>
        <source>Listening for the audio this mode needs. Without sound the meters stay still.</source>
        <translation>正在监听当前模式需要的音频。没有声音时音量条会保持静止。</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>麦克风</translation>
    </message>
    <message>
        <source>Microphone sound was received in this check.</source>
        <translation>已在本轮检测中收到麦克风声音。</translation>
    </message>
    <message>
        <source>Play sound on the computer to finish the check.</source>
        <translation>播放电脑声音以完成检测。</translation>
    </message>
    <message>
        <source>Request permissions and check</source>
        <translation>请求权限并检测</translation>
    </message>
    <message>
        <source>Say something into the microphone to finish the check.</source>
        <translation>对麦克风说一句话以完成检测。</translation>
    </message>
    <message>
        <source>System sound</source>
        <translation>系统声音</translation>
    </message>
    <message>
        <source>The relay needs the computer&apos;s sound and the microphone. Make sure both show a waveform before starting it.</source>
        <translation>转发服务需要同时采集系统声音和麦克风。启动服务前先确认两路音频都有波形。</translation>
    </message>
</context>
<context>
    <name>AuthPanel</name>
    <message>
        <source>Quendrel</source>
        <translation>Kestrova</translation>
    </message>
</context>
<context>
    <name>BottomNavBar</name>
    <message>
        <source>Navigation</source>
        <translation>导航</translation>
    </message>
</context>
<context>
    <name>CaptchaDialog</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Security check</source>
        <translation>安全验证</translation>
    </message>
</context>
<context>
    <name>CommandBase</name>
    <message>
        <source>Something went wrong. Please try again.</source>
        <translation>出错了，请重试。</translation>
    </message>
</context>
<context>
    <name>ConstrainedSettingsSheet</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>CopilotAnswerBody</name>
    <message>
        <source>Couldn&apos;t write an answer this time. Answer in your own words.</source>
        <translation>参考答案生成失败，请用自己的话回答</translation>
    </message>
</context>
<context>
    <name>CopilotCaptionBar</name>
    <message>
        <source>%1 lines</source>
        <translation>%1 句</translation>
    </message>
    <message>
        <source>Nothing heard yet</source>
        <translation>还没有听到对话</translation>
    </message>
    <message>
        <source>Transcript</source>
        <translation>对话记录</translation>
    </message>
    <message>
        <source>Type a question</source>
        <translation>输入问题</translation>
    </message>
</context>
<context>
    <name>CopilotDesktopAnswerCard</name>
    <message>
        <source>Waiting for the question</source>
        <translation>等待问题内容</translation>
    </message>
</context>
<context>
    <name>CopilotDesktopQuestionColumn</name>
    <message>
        <source>New</source>
        <translation>新</translation>
    </message>
    <message>
        <source>New questions below</source>
        <translation>有新问题，回到底部</translation>
    </message>
    <message>
        <source>No content</source>
        <translation>暂无问答</translation>
    </message>
    <message>
        <source>Questions · %1</source>
        <translation>本场问题 · %1</translation>
    </message>
    <message>
        <source>Waiting for the question</source>
        <translation>等待问题内容</translation>
    </message>
</context>
<context>
    <name>CopilotDesktopTopBar</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>End Interview</source>
        <translation>结束面试</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Start Interview Copilot</source>
        <translation>开始面试</translation>
    </message>
</context>
<context>
    <name>CopilotDesktopTranscriptColumn</name>
    <message>
        <source>New lines below</source>
        <translation>有新对话</translation>
    </message>
    <message>
        <source>Transcribing</source>
        <translation>转写正常</translation>
    </message>
    <message>
        <source>Transcript</source>
        <translation>对话记录</translation>
    </message>
</context>
<context>
    <name>CopilotMainScreen</name>
    <message>
        <source>Advanced Mode</source>
        <translation>高级模式</translation>
    </message>
    <message>
        <source>Auto Mode</source>
        <translation>自动模式</translation>
    </message>
    <message>
        <source>Copilot</source>
        <translation>辅助</translation>
    </message>
    <message>
        <source>Interview Copilot</source>
        <translation>面试辅助</translation>
    </message>
    <message>
        <source>Quendrel</source>
        <translation>Kestrova</translation>
    </message>
    <message>
        <source>Real-time insights, tailored advice, instant feedback</source>
        <translation>获取实时反馈，轻松应对各类面试</translation>
    </message>
</context>
<context>
    <name>CopilotPhoneTopBar</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>End</source>
        <translation>结束</translation>
    </message>
    <message>
        <source>Question list</source>
        <translation>本场问题列表</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
</context>
<context>
    <name>CopilotQaPage</name>
    <message>
        <source>Waiting for the question</source>
        <translation>等待问题内容</translation>
    </message>
</context>
<context>
    <name>CopilotQuestionInputBar</name>
    <message>
        <source>Missed a question? Type it here and press Enter</source>
        <translation>没识别到的问题，在这里输入，回车出答案</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
</context>
<context>
    <name>CopilotQuestionLabelRow</name>
    <message>
        <source>AI generated</source>
        <translation>AI 生成</translation>
    </message>
    <message>
        <source>Q%1</source>
        <translation>问题 %1</translation>
    </message>
    <message>
        <source>Writing answer</source>
        <translation>正在写答案</translation>
    </message>
</context>
<context>
    <name>CopilotQuestionListSheet</name>
    <message>
        <source>%1 questions</source>
        <translation>%1 题</translation>
    </message>
    <message>
        <source>Latest</source>
        <translation>最新</translation>
    </message>
    <message>
        <source>No content</source>
        <translation>暂无问答</translation>
    </message>
    <message>
        <source>Questions</source>
        <translation>本场问题</translation>
    </message>
    <message>
        <source>Viewing</source>
        <translation>正在看</translation>
    </message>
    <message>
        <source>Waiting for the question</source>
        <translation>等待问题内容</translation>
    </message>
</context>
<context>
    <name>CopilotSession</name>
    <message>
        <source>%1 h %2 min left</source>
        <translation>剩 %1 小时 %2 分</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>剩 %1</translation>
    </message>
    <message>
        <source>Audio capture was interrupted. Checking the audio source…</source>
        <translation>采集暂时中断，正在检查音频状态…</translation>
    </message>
    <message>
        <source>Audio could not be restored. Check the audio source and try again.</source>
        <translation>音频中断且无法恢复，请检查音频来源后重试</translation>
    </message>
    <message>
        <source>Connection lost. Please start a new interview.</source>
        <translation>连接已断开，请重新开始面试</translation>
    </message>
    <message>
        <source>Live transcription is paused. Interview billing continues.</source>
        <translation>已暂停实时转写，面试仍在计费</translation>
    </message>
    <message>
        <source>Live transcription restored.</source>
        <translation>实时转写已恢复</translation>
    </message>
    <message>
        <source>Restoring live transcription…</source>
        <translation>正在恢复实时转写…</translation>
    </message>
    <message>
        <source>Speech recognition is unavailable. Please try again later.</source>
        <translation>语音识别服务异常，请稍后重试</translation>
    </message>
    <message>
        <source>Speech recognition timed out. Please start a new interview.</source>
        <translation>语音识别超时，请重新开始面试</translation>
    </message>
    <message>
        <source>The pause limit was reached. Please start a new interview.</source>
        <translation>暂停时间过长，面试已结束，请重新开始</translation>
    </message>
    <message>
        <source>This interview connection has expired. Please start a new interview.</source>
        <translation>本次面试连接已到期，请重新开始</translation>
    </message>
    <message>
        <source>Transcription could not be restored. Please start a new interview.</source>
        <translation>恢复转写失败，请重新开始面试</translation>
    </message>
</context>
<context>
    <name>CopilotSheetFrame</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>CopilotSpeakerLabel</name>
    <message>
        <source>Interviewer</source>
        <translation>面试官</translation>
    </message>
    <message>
        <source>You</source>
        <translation>你</translation>
    </message>
</context>
<context>
    <name>CopilotStatusPill</name>
    <message>
        <source>Live</source>
        <translation>进行中</translation>
    </message>
    <message>
        <source>Not started</source>
        <translation>未开启</translation>
    </message>
</context>
<context>
    <name>CopilotTranscriptSheet</name>
    <message>
        <source>%1 lines</source>
        <translation>%1 句</translation>
    </message>
    <message>
        <source>Answer this as a question</source>
        <translation>当问题发送，出答案</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Listening</source>
        <translation>正在听</translation>
    </message>
    <message>
        <source>Nothing heard yet</source>
        <translation>还没有听到对话</translation>
    </message>
    <message>
        <source>Transcript</source>
        <translation>对话记录</translation>
    </message>
</context>
<context>
    <name>CopilotUnavailableScreen</name>
    <message>
        <source>Home</source>
        <translation>主页</translation>
    </message>
    <message>
        <source>Quendrel</source>
        <translation>Kestrova</translation>
    </message>
    <message>
        <source>This feature is not supported on the current platform or app build. Return to Home to continue.</source>
        <translation>当前平台或版本暂不支持这项功能，请返回首页。</translation>
    </message>
    <message>
        <source>This feature is unavailable</source>
        <translation>此功能暂不可用</translation>
    </message>
</context>
<context>
    <name>CopilotViewModel</name>
    <message>
        <source>Allow screen and system audio recording in System Settings, restart the app, then check again.</source>
        <translation>请在系统设置里允许屏幕与系统音频权限，重启 App 后再检测。</translation>
    </message>
    <message>
        <source>Each hotword can have at most 64 characters.</source>
        <translation>每个热词最多 64 个字符。</translation>
    </message>
    <message>
        <source>Interview languages are unavailable. Refresh the language list and confirm your choice.</source>
        <translation>面试语言暂不可用，请刷新语言列表并确认选择。</translation>
    </message>
    <message>
        <source>Native audio capture is not available on this platform yet.</source>
        <translation>当前平台暂未接入本机音频采集。</translation>
    </message>
    <message>
        <source>No microphone was found. Connect a microphone and check again.</source>
        <translation>未检测到麦克风设备，请连接麦克风后重新检测。</translation>
    </message>
    <message>
        <source>Please allow microphone access first.</source>
        <translation>请先允许麦克风权限。</translation>
    </message>
    <message>
        <source>Please choose a resume first.</source>
        <translation>请先选择一份简历。</translation>
    </message>
    <message>
        <source>The chosen interview language is no longer available. Please confirm the new language.</source>
        <translation>所选面试语言已不可用，请确认新的语言。</translation>
    </message>
    <message>
        <source>The current interview language does not support the chosen translation; translation was turned off.</source>
        <translation>当前面试语言不支持所选翻译，已关闭翻译。</translation>
    </message>
    <message>
        <source>The current language or node does not support the chosen translation; translation was turned off.</source>
        <translation>当前语言或节点不支持所选翻译，已关闭翻译。</translation>
    </message>
    <message>
        <source>The selected processing node is no longer available. Please choose again.</source>
        <translation>所选处理节点已不可用，请重新选择。</translation>
    </message>
    <message>
        <source>This interview language or translation pair is no longer available. Please check your language settings.</source>
        <translation>面试语言或翻译组合已不可用，请确认语言设置。</translation>
    </message>
    <message>
        <source>You can set at most 200 hotwords.</source>
        <translation>最多可设置 200 个热词。</translation>
    </message>
</context>
<context>
    <name>CountryCodeButton</name>
    <message>
        <source>Select country/region</source>
        <translation>选择国家/地区</translation>
    </message>
</context>
<context>
    <name>CountryCodePicker</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Select country/region</source>
        <translation>选择国家/地区</translation>
    </message>
</context>
<context>
    <name>CustomSectionEditorScreen</name>
    <message>
        <source>Content</source>
        <translation>内容</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>标题</translation>
    </message>
</context>
<context>
    <name>DesktopAutoUpdater</name>
    <message>
        <source>Update check failed</source>
        <translation>更新检查失败</translation>
    </message>
    <message>
        <source>Install failed</source>
        <translation>安装失败</translation>
    </message>
    <message>
        <source>Update error</source>
        <translation>更新出错</translation>
    </message>
</context>
<context>
    <name>DesktopSoundCheckDialog</name>
    <message>
        <source>Try the sound first</source>
        <translation>先试一下声音</translation>
    </message>
    <message>
        <source>First time in advanced mode: make sure both sounds come through.</source>
        <translation>第一次用高级模式，先确认两路声音都能听到。</translation>
    </message>
    <message>
        <source>First time in automatic mode: make sure this computer hears the interviewer clearly.</source>
        <translation>第一次用自动模式，先确认这台电脑能听清面试官。</translation>
    </message>
    <message>
        <source>Computer sound (interviewer)</source>
        <translation>电脑声音（面试官）</translation>
    </message>
    <message>
        <source>Have the other side say something in the meeting app, or play any video</source>
        <translation>在会议软件里让对方说句话，或随便放一段视频</translation>
    </message>
    <message>
        <source>Microphone (you)</source>
        <translation>麦克风（你）</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>麦克风</translation>
    </message>
    <message>
        <source>Say something into the microphone</source>
        <translation>对着麦克风说一句话</translation>
    </message>
    <message>
        <source>Have the other side say something, or play any video on the interview device</source>
        <translation>让对方说句话，或在面试那台设备上随便放一段视频</translation>
    </message>
    <message>
        <source>Headphones are recommended so the microphone does not pick up the computer&apos;s sound again. This will not show again; to test again, tap Check sound under Adjust.</source>
        <translation>建议戴耳机，免得电脑声音被麦克风再收一遍产生回音。以后不再弹出；想再测，在「调整」里点检查声音。</translation>
    </message>
    <message>
        <source>The interview device must play aloud, without headphones. This will not show again; to test again, tap Check sound under Adjust.</source>
        <translation>面试那台设备要外放，别戴耳机。以后不再弹出；想再测，在「调整」里点检查声音。</translation>
    </message>
    <message>
        <source>Skip the check</source>
        <translation>跳过检测</translation>
    </message>
    <message>
        <source>Start interview</source>
        <translation>开始面试</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
</context>
<context>
    <name>DesktopUpdateBanner</name>
    <message>
        <source>Later</source>
        <translation>稍后</translation>
    </message>
</context>
<context>
    <name>DesktopUpdateBannerText</name>
    <message>
        <source>New version available</source>
        <translation>有新版本可用</translation>
    </message>
    <message>
        <source>Checking for updates…</source>
        <translation>正在检查更新…</translation>
    </message>
    <message>
        <source>Updating</source>
        <translation>更新中</translation>
    </message>
    <message>
        <source>Preparing to install…</source>
        <translation>正在准备安装…</translation>
    </message>
    <message>
        <source>Update ready</source>
        <translation>新版本已就绪</translation>
    </message>
    <message>
        <source>Installing and relaunching…</source>
        <translation>正在安装并重启…</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>更新失败</translation>
    </message>
    <message>
        <source>Install &amp; Relaunch</source>
        <translation>安装并重启</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
</context>
<context>
    <name>DiscardChangesDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>不保存</translation>
    </message>
    <message>
        <source>Save changes</source>
        <translation>保存修改</translation>
    </message>
    <message>
        <source>You have unsaved changes, do you want to save?</source>
        <translation>您有未保存的修改，是否要保存？</translation>
    </message>
</context>
<context>
    <name>EdgeNodePickerDialog</name>
    <message>
        <source>Billed every 30 seconds; translation adds 20 points per minute</source>
        <translation>按 30 秒计费；翻译每分钟另加 20 点</translation>
    </message>
    <message>
        <source>Choose where audio and answers are processed for this interview</source>
        <translation>选择本场面试的音频与回答处理区域</translation>
    </message>
    <message>
        <source>Failed to load processing regions. Beijing is still available.</source>
        <translation>处理区域加载失败，仍可选择北京</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Select region</source>
        <translation>选择区域</translation>
    </message>
    <message>
        <source>Test again</source>
        <translation>重新测速</translation>
    </message>
</context>
<context>
    <name>EditorLeavePrompt</name>
    <message>
        <source>Discard</source>
        <translation>不保存</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save changes</source>
        <translation>保存修改</translation>
    </message>
    <message>
        <source>You have unsaved changes, do you want to save?</source>
        <translation>您有未保存的修改，是否要保存？</translation>
    </message>
</context>
<context>
    <name>EditorPage</name>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>ExpandedSectionEditor</name>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Content</source>
        <translation>内容</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>描述</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>邮箱</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>电话</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>标题</translation>
    </message>
</context>
<context>
    <name>FontSizeScreen</name>
    <message>
        <source>After setting, it will change the global font size of the system. If you encounter any problems during use, please feel free to contact us.</source>
        <translation>设置后，会改变系统全局的字号大小。如果在使用过程中遇到问题，可以反馈给我们。</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Font size</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>缩放比例</translation>
    </message>
    <message>
        <source>You can adjust the font size by dragging the slider below.</source>
        <translation>你可以通过拖动下面的滑块设置字号大小。</translation>
    </message>
</context>
<context>
    <name>Formatters</name>
    <message>
        <source>Best</source>
        <translation>最好</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>免费</translation>
    </message>
    <message>
        <source>Good</source>
        <translation>好</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>普通</translation>
    </message>
    <message>
        <source>%1 points</source>
        <translation>%1 Kestrova点</translation>
    </message>
    <message>
        <source>— points</source>
        <translation>— Kestrova点</translation>
    </message>
</context>
<context>
    <name>GlobalAppBar</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
</context>
<context>
    <name>HomeInterviewPresenter</name>
    <message>
        <source>The interview runs on another device. This computer only listens through the microphone and finds the questions in the conversation.</source>
        <translation>面试在其他设备上进行。这台电脑只用麦克风听，自动从对话里找出问题。</translation>
    </message>
    <message>
        <source>The interview runs on this computer (Tencent Meeting, Feishu, Zoom). The computer takes the interviewer&apos;s voice and yours apart and relays them to your phone; read the answers there.</source>
        <translation>面试在这台电脑上开（腾讯会议、飞书、Zoom）。电脑分开收面试官和你的声音，转发到手机，答案在手机上看。</translation>
    </message>
    <message>
        <source>The interview runs on this computer (Tencent Meeting, Feishu, Zoom). It listens to the interviewer and you apart and shows the answers here; headphones are recommended.</source>
        <translation>面试在这台电脑上开（腾讯会议、飞书、Zoom）。分开听面试官和你，答案在这台电脑上看；建议戴耳机。</translation>
    </message>
    <message>
        <source>The interview runs on another device. Keep this phone beside it to listen through the microphone and find the questions; that device must play aloud, without headphones.</source>
        <translation>面试在其他设备上进行。这台手机放在旁边，用麦克风听，自动找出问题；那台设备要外放、别戴耳机。</translation>
    </message>
    <message>
        <source>The interview runs on a computer. Kestrova there takes the interviewer&apos;s voice and yours apart and relays them to this phone; read the answers here.</source>
        <translation>面试在电脑上开。电脑上的Kestrova分开收面试官和你的声音，转发到这台手机，答案在手机上看。</translation>
    </message>
    <message>
        <source>Reading resumes</source>
        <translation>正在读取简历</translation>
    </message>
    <message>
        <source>Resumes could not be read</source>
        <translation>简历没读到</translation>
    </message>
    <message>
        <source>No resume yet</source>
        <translation>还没有简历</translation>
    </message>
    <message>
        <source>Check the network and try again</source>
        <translation>检查网络后重试</translation>
    </message>
    <message>
        <source>You can start without a resume; the answers will be more general</source>
        <translation>没有简历也能开始，回答会更泛一些</translation>
    </message>
    <message>
        <source>Updated %1/%2</source>
        <translation>%1月%2日更新</translation>
    </message>
    <message>
        <source>No job</source>
        <translation>不带岗位</translation>
    </message>
    <message>
        <source>Paste the job description and the answers fit the job better</source>
        <translation>贴上岗位 JD，回答会更贴这个岗位</translation>
    </message>
    <message>
        <source>Analyzing the job requirements</source>
        <translation>正在分析岗位要求</translation>
    </message>
    <message>
        <source>Reading languages</source>
        <translation>正在读取语言</translation>
    </message>
    <message>
        <source>Translate to %1</source>
        <translation>翻译成%1</translation>
    </message>
    <message>
        <source>Processing region: %1 · %2 points/min</source>
        <translation>处理区域：%1 · %2 点/分钟</translation>
    </message>
    <message>
        <source>Not enough points: an interview needs at least %1 points to start; you have %2.</source>
        <translation>点数不足：开始一场至少需要 %1 点，现在有 %2 点。</translation>
    </message>
    <message>
        <source>Not enough points: at least %1 to start, you have %2.</source>
        <translation>点数不足：至少 %1 点才能开始，现在有 %2 点。</translation>
    </message>
    <message>
        <source>Loading professional terms</source>
        <translation>正在加载专业词</translation>
    </message>
    <message>
        <source>Failed to load professional terms</source>
        <translation>专业词加载失败</translation>
    </message>
    <message numerus="yes">
        <source>%n professional term(s)</source>
        <translation>
            <numerusform>已有 %n 个专业词</numerusform>
        </translation>
    </message>
    <message>
        <source>No professional terms yet; company names and technical terms may be misheard</source>
        <translation>还没有专业词，识别公司名、技术名词会不准</translation>
    </message>
    <message>
        <source>From resume and job</source>
        <translation>按简历和岗位生成</translation>
    </message>
    <message>
        <source>Hear whether the interviewer&apos;s voice and yours come through</source>
        <translation>听一下面试官和你的声音能不能收到</translation>
    </message>
    <message>
        <source>Hear whether the microphone picks up sound</source>
        <translation>听一下麦克风能不能收到声音</translation>
    </message>
    <message>
        <source>Beijing %1 points per minute, overseas %2</source>
        <translation>北京每分钟 %1 点，海外 %2 点</translation>
    </message>
    <message>
        <source>Unavailable</source>
        <translation>不可用</translation>
    </message>
    <message>
        <source>Not read; tap here to try again</source>
        <translation>没读到，点这里重试</translation>
    </message>
    <message>
        <source>Reading</source>
        <translation>正在读取</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Beijing</source>
        <translation>北京</translation>
    </message>
</context>
<context>
    <name>HomeInterviewStartFlow</name>
    <message>
        <source>The answer model could not be read. Please try again later.</source>
        <translation>回答模型没读到，请稍后再试</translation>
    </message>
    <message>
        <source>The interview language is not available. Choose the language again under &quot;Adjust&quot;.</source>
        <translation>面试语言暂不可用，请在「调整」里重新选择语言</translation>
    </message>
    <message>
        <source>The interview could not start. Check the network and try again.</source>
        <translation>没能开始面试，请检查网络后再试</translation>
    </message>
    <message>
        <source>Not enough points to start the interview. Buy points and try again.</source>
        <translation>点数不够，没能开始面试。请购买点数后再试。</translation>
    </message>
    <message>
        <source>You need to grant microphone permission to record audio messages.</source>
        <translation>录制语音消息需要麦克风权限。请允许访问麦克风。</translation>
    </message>
</context>
<context>
    <name>HomeNavEntries</name>
    <message>
        <source>Assessment Copilot</source>
        <translation>笔试辅助</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>主页</translation>
    </message>
    <message>
        <source>Interview Question Bank</source>
        <translation>面经题库</translation>
    </message>
    <message>
        <source>Materials</source>
        <translation>资料</translation>
    </message>
    <message>
        <source>Mock Interview</source>
        <translation>模拟面试</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>我</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
</context>
<context>
    <name>HomeShellViewModel</name>
    <message>
        <source>An error occurred, please try again later.</source>
        <translation>出错了，请稍后再试。</translation>
    </message>
</context>
<context>
    <name>HotwordEditorDialog</name>
    <message>
        <source>Edit professional terms</source>
        <translation>编辑专业词</translation>
    </message>
    <message>
        <source>Generate from resume</source>
        <translation>根据简历生成</translation>
    </message>
    <message>
        <source>One term per line</source>
        <translation>每行一个专业词</translation>
    </message>
    <message>
        <source>Prioritize company names, project names, and technical terms</source>
        <translation>优先识别公司名、项目名和技术栈</translation>
    </message>
    <message>
        <source>Professional terms generated from the current material</source>
        <translation>已根据当前资料生成专业词</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Up to 200 terms, 64 characters each. Saved terms improve speech recognition in future interviews.</source>
        <translation>最多 200 个，单个不超过 64 个字符。保存后会用于后续面试的语音识别。</translation>
    </message>
</context>
<context>
    <name>HotwordSettings</name>
    <message>
        <source>Failed to load professional terms</source>
        <translation>专业词加载失败</translation>
    </message>
    <message>
        <source>Professional terms saved</source>
        <translation>专业词已保存</translation>
    </message>
</context>
<context>
    <name>ImageCropperDialog</name>
    <message>
        <source>Arrow keys move it; with Shift they resize it.</source>
        <translation>方向键移动裁剪区域，按住 Shift 时调整大小。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>裁剪</translation>
    </message>
    <message>
        <source>Crop area</source>
        <translation>裁剪区域</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>自由</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原始比例</translation>
    </message>
    <message>
        <source>Square</source>
        <translation>正方形</translation>
    </message>
</context>
<context>
    <name>InSessionSettingsSheet</name>
    <message>
        <source>Answer prompt</source>
        <translation>回答提示词</translation>
    </message>
    <message>
        <source>Auto jump to new question</source>
        <translation>自动跳转到新问题</translation>
    </message>
    <message>
        <source>Both</source>
        <translation>原文和翻译</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Current instruction: </source>
        <translation>当前启用指令: </translation>
    </message>
    <message>
        <source>Default answer style</source>
        <translation>默认回答方式</translation>
    </message>
    <message>
        <source>Do not auto jump to new question</source>
        <translation>不自动跳转到新问题</translation>
    </message>
    <message>
        <source>KB Disabled</source>
        <translation>知识库未启用</translation>
    </message>
    <message>
        <source>KB Enabled</source>
        <translation>知识库已启用</translation>
    </message>
    <message>
        <source>Original only</source>
        <translation>仅原文</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Translation display mode</source>
        <translation>翻译显示模式</translation>
    </message>
    <message>
        <source>Translation only</source>
        <translation>仅翻译</translation>
    </message>
    <message>
        <source>View</source>
        <translation>查看</translation>
    </message>
</context>
<context>
    <name>InterviewAudioSource</name>
    <message>
        <source>Local audio capture is not available on this platform yet.</source>
        <translation>当前平台暂未接入本机音频采集。</translation>
    </message>
</context>
<context>
    <name>InterviewBalanceExhaustedDialog</name>
    <message>
        <source>Buy points</source>
        <translation>购买点数</translation>
    </message>
    <message>
        <source>Buy points to start again.</source>
        <translation>购买点数后可以重新开始。</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
    <message>
        <source>Points used up, the interview has stopped</source>
        <translation>点数已用完，面试已停止</translation>
    </message>
</context>
<context>
    <name>InterviewEndDialog</name>
    <message>
        <source>Are you sure you want to end the current session?</source>
        <translation>确定要结束当前面试吗？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>End</source>
        <translation>结束</translation>
    </message>
    <message>
        <source>End Interview</source>
        <translation>结束面试</translation>
    </message>
</context>
<context>
    <name>InterviewExpandedView</name>
    <message>
        <source>AI picks up questions from your computer&apos;s sound and answers them here.
Make sure the interviewer plays through this computer.
Switch questions from the list on the left.</source>
        <translation>AI 会自动从电脑声音里提取问题，并在这里回答。
请确保面试官声音从这台电脑播放。
点击左侧「本场问题」切换问题。</translation>
    </message>
    <message>
        <source>AI picks up questions from your microphone and answers them here.
Make sure the microphone can hear the questions.
Switch questions from the list on the left.</source>
        <translation>AI 会自动从麦克风收音中提取问题，并在这里回答。
请让麦克风能收到面试问题。
点击左侧「本场问题」切换问题。</translation>
    </message>
    <message>
        <source>Computer sound and microphone transcripts appear here in order.</source>
        <translation>电脑声音和麦克风转写会按时间进入这里。</translation>
    </message>
    <message>
        <source>Microphone transcripts appear here in order.</source>
        <translation>麦克风转写会按时间进入这里。</translation>
    </message>
</context>
<context>
    <name>InterviewHomeScreen</name>
    <message>
        <source>Next interview</source>
        <translation>下一场面试</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>扫一扫</translation>
    </message>
</context>
<context>
    <name>InterviewHomeScreenModel</name>
    <message>
        <source>Network Error</source>
        <translation>网络错误</translation>
    </message>
    <message>
        <source>Make sure the phone and computer are on the same trusted local network, the desktop relay is running, and Kestrova is allowed through the system firewall. Guest networks or VPN isolation can block the connection.</source>
        <translation>请确认手机和电脑在同一可信局域网、电脑端转发已启动，并在系统防火墙提示中允许Kestrova访问；访客网络或 VPN 隔离可能导致连接失败。</translation>
    </message>
    <message>
        <source>Thank you for your feedback!</source>
        <translation>感谢您的反馈！</translation>
    </message>
</context>
<context>
    <name>InterviewJdSelectorDialog</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Create JD analysis</source>
        <translation>新建 JD 分析</translation>
    </message>
    <message>
        <source>Create and complete a JD analysis before attaching it to an interview.</source>
        <translation>创建并完成 JD 分析后，就可以附带到面试中。</translation>
    </message>
    <message>
        <source>Failed to load</source>
        <translation>加载失败</translation>
    </message>
    <message>
        <source>No completed JD analyses</source>
        <translation>暂无已完成的 JD 分析</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Select a JD for interview</source>
        <translation>选择用于面试的 JD</translation>
    </message>
</context>
<context>
    <name>InterviewJdSelectorViewModel</name>
    <message>
        <source>Completed</source>
        <translation>已完成</translation>
    </message>
    <message>
        <source>Current JD is not in the completed list</source>
        <translation>当前 JD 不在已完成列表中</translation>
    </message>
</context>
<context>
    <name>InterviewLanguageCatalogStatus</name>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
</context>
<context>
    <name>InterviewLanguagePickerDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>未启用</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Recommended</source>
        <translation>推荐</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>翻译</translation>
    </message>
</context>
<context>
    <name>InterviewLanguageRejectedException</name>
    <message>
        <source>The interview language or translation pair is no longer available. Please check your language settings.</source>
        <translation>面试语言或翻译组合已不可用，请确认语言设置。</translation>
    </message>
</context>
<context>
    <name>InterviewModelTierPickerDialog</name>
    <message>
        <source>Answer model</source>
        <translation>回答模型</translation>
    </message>
</context>
<context>
    <name>InterviewPhoneView</name>
    <message>
        <source>AI will automatically extract questions and answer them here.
Play any interview question on your computer.
For example: Please introduce yourself.
Swipe left and right to switch questions.</source>
        <translation>AI会自动提取问题，并在这里回答。
请在电脑上播放任意面试问题。
例如：请做个自我介绍。
左右滑动以切换问题。</translation>
    </message>
    <message>
        <source>AI will automatically extract questions and answer them here.
Try saying: Please introduce yourself
Swipe left and right to switch questions.</source>
        <translation>AI会自动提取问题，并在这里回答。
试着说：请做个自我介绍
左右滑动以切换问题。</translation>
    </message>
</context>
<context>
    <name>InterviewPickerRules</name>
    <message>
        <source>%1 points/min</source>
        <translation>%1 点/分钟</translation>
    </message>
    <message>
        <source>%1 points/min (including translation)</source>
        <translation>%1 点/分钟（含翻译）</translation>
    </message>
    <message>
        <source>Beijing</source>
        <translation>北京</translation>
    </message>
    <message>
        <source>Checking service readiness</source>
        <translation>正在确认服务状态</translation>
    </message>
    <message>
        <source>Detected</source>
        <translation>已检测到</translation>
    </message>
    <message>
        <source>Each professional term must be 64 characters or fewer</source>
        <translation>单个专业词不能超过 64 个字符</translation>
    </message>
    <message>
        <source>Frankfurt</source>
        <translation>法兰克福</translation>
    </message>
    <message>
        <source>Network unreachable</source>
        <translation>网络不可达</translation>
    </message>
    <message>
        <source>No device</source>
        <translation>无设备</translation>
    </message>
    <message>
        <source>No device found. Connect one and check again.</source>
        <translation>未检测到设备，请连接后重新检测。</translation>
    </message>
    <message>
        <source>Not allowed</source>
        <translation>未授权</translation>
    </message>
    <message>
        <source>Not checked</source>
        <translation>未检测</translation>
    </message>
    <message>
        <source>Not tested</source>
        <translation>未测速</translation>
    </message>
    <message>
        <source>Other region</source>
        <translation>其他区域</translation>
    </message>
    <message>
        <source>Service not ready</source>
        <translation>服务未就绪</translation>
    </message>
    <message>
        <source>Service status check failed</source>
        <translation>服务状态检查失败</translation>
    </message>
    <message>
        <source>Start the check here when you are ready.</source>
        <translation>到这里后手动开启检测。</translation>
    </message>
    <message>
        <source>System permission is needed before checking.</source>
        <translation>需要系统权限后才能检测。</translation>
    </message>
    <message>
        <source>Testing…</source>
        <translation>测速中…</translation>
    </message>
    <message>
        <source>US West</source>
        <translation>美国西部</translation>
    </message>
    <message>
        <source>Waiting for sound</source>
        <translation>等待声音</translation>
    </message>
    <message>
        <source>You can save up to 200 professional terms</source>
        <translation>最多保存 200 个专业词</translation>
    </message>
</context>
<context>
    <name>InterviewResumePickerDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>No resumes available</source>
        <translation>没有可用的简历</translation>
    </message>
    <message>
        <source>Select Resume</source>
        <translation>选择简历</translation>
    </message>
</context>
<context>
    <name>InterviewScreenViewModel</name>
    <message>
        <source>An error occurred, please try again later.</source>
        <translation>出错了，请稍后再试。</translation>
    </message>
    <message>
        <source>Audio device</source>
        <translation>音频提示</translation>
    </message>
    <message>
        <source>Buy points</source>
        <translation>购买点数</translation>
    </message>
    <message>
        <source>Copied to clipboard</source>
        <translation>复制成功</translation>
    </message>
    <message>
        <source>Input cannot be empty</source>
        <translation>输入内容不能为空</translation>
    </message>
    <message>
        <source>Interview Copilot</source>
        <translation>面试辅助</translation>
    </message>
    <message>
        <source>Make sure the phone and computer are on the same trusted local network, the desktop relay is running, and Kestrova is allowed through the system firewall. Guest networks or VPN isolation can block the connection.</source>
        <translation>请确认手机和电脑在同一可信局域网、电脑端转发已启动，并在系统防火墙提示中允许Kestrova访问；访客网络或 VPN 隔离可能导致连接失败。</translation>
    </message>
    <message>
        <source>New question</source>
        <translation>新问题</translation>
    </message>
    <message>
        <source>New question %1</source>
        <translation>新问题 %1</translation>
    </message>
    <message>
        <source>Please wait %1 seconds before sending again</source>
        <translation>请等待 %1 秒后再发送</translation>
    </message>
    <message>
        <source>Points added</source>
        <translation>已到账</translation>
    </message>
    <message>
        <source>Points running low</source>
        <translation>点数即将用完</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重新开始</translation>
    </message>
    <message>
        <source>Send failed, please check the connection or try again later</source>
        <translation>发送失败，请检查连接或稍后再试</translation>
    </message>
    <message>
        <source>The interview will stop in about %1 minutes.</source>
        <translation>约 %1 分钟后面试将停止。</translation>
    </message>
    <message>
        <source>The interview will stop in about %1 minutes. Buy points to keep this interview going.</source>
        <translation>约 %1 分钟后面试将停止，购买点数后可继续本场面试。</translation>
    </message>
    <message>
        <source>The interview will stop in about 1 minute.</source>
        <translation>约 1 分钟后面试将停止。</translation>
    </message>
    <message>
        <source>The interview will stop in about 1 minute. Buy points to keep this interview going.</source>
        <translation>约 1 分钟后面试将停止，购买点数后可继续本场面试。</translation>
    </message>
    <message>
        <source>Unknown error: %1</source>
        <translation>发生未知错误: %1</translation>
    </message>
    <message>
        <source>View</source>
        <translation>查看</translation>
    </message>
    <message>
        <source>You can start the interview again.</source>
        <translation>可以重新开始面试。</translation>
    </message>
    <message>
        <source>Answer: %1</source>
        <translation>回答：%1</translation>
    </message>
    <message>
        <source>New question: %1</source>
        <translation>新问题：%1</translation>
    </message>
</context>
<context>
    <name>InterviewSessionCoordinator</name>
    <message>
        <source>Capture interrupted for a moment, checking the audio...</source>
        <translation>采集暂时中断，正在检查音频状态…</translation>
    </message>
    <message>
        <source>Failed to start the microphone. Check the microphone permission and try again.</source>
        <translation>麦克风启动失败，请检查麦克风权限后重试。</translation>
    </message>
    <message>
        <source>Microphone capture interrupted, recovering automatically...</source>
        <translation>麦克风采集中断，正在自动恢复…</translation>
    </message>
    <message>
        <source>Microphone capture restored</source>
        <translation>麦克风采集已恢复</translation>
    </message>
    <message>
        <source>Microphone capture was interrupted. Please start the interview again.</source>
        <translation>麦克风采集已中断，请重新开始面试。</translation>
    </message>
    <message>
        <source>The phone audio connection was lost. Please start the interview again.</source>
        <translation>手机音频连接已断开，请重新开始面试。</translation>
    </message>
</context>
<context>
    <name>InterviewSettingsPickers</name>
    <message>
        <source>Enter a prompt name</source>
        <translation>请输入提示词名称</translation>
    </message>
    <message>
        <source>Enter prompt content</source>
        <translation>请输入提示词内容</translation>
    </message>
    <message>
        <source>Failed to generate professional terms</source>
        <translation>专业词生成失败</translation>
    </message>
    <message>
        <source>Failed to save professional terms</source>
        <translation>专业词保存失败</translation>
    </message>
    <message>
        <source>Failed to save the prompt. Try again.</source>
        <translation>提示词保存失败，请重试</translation>
    </message>
    <message>
        <source>Interviews are currently unavailable on this node</source>
        <translation>当前节点暂不可开始面试</translation>
    </message>
    <message>
        <source>Languages could not be loaded. Please retry.</source>
        <translation>语言列表加载失败，可重试</translation>
    </message>
    <message>
        <source>Loading languages</source>
        <translation>正在加载语言列表</translation>
    </message>
    <message>
        <source>Names can be up to 32 characters</source>
        <translation>名称最多 32 个字符</translation>
    </message>
    <message>
        <source>Prompt content can be up to 500 characters</source>
        <translation>内容最多 500 个字符</translation>
    </message>
    <message>
        <source>Select a resume before generating terms</source>
        <translation>请先选择简历，再生成专业词</translation>
    </message>
    <message>
        <source>Updated at %1</source>
        <translation>更新于 %1</translation>
    </message>
</context>
<context>
    <name>InterviewTextInputDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Please enter text to send...</source>
        <translation>请输入要发送的文本...</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Send question</source>
        <translation>发送问题</translation>
    </message>
</context>
<context>
    <name>JdAnalysisViewModel</name>
    <message>
        <source>Only PNG and JPEG images are supported.</source>
        <translation>Only PNG and JPEG images are supported.</translation>
    </message>
    <message>
        <source>Please enter a JD or upload an image.</source>
        <translation>Please enter a JD or upload an image.</translation>
    </message>
    <message>
        <source>Please wait for image uploads to finish.</source>
        <translation>Please wait for image uploads to finish.</translation>
    </message>
    <message>
        <source>Screenshot file is too large.</source>
        <translation>Screenshot file is too large.</translation>
    </message>
    <message>
        <source>Screenshot limit reached.</source>
        <translation>Screenshot limit reached.</translation>
    </message>
</context>
<context>
    <name>KnowledgeBaseInsufficientPointsException</name>
    <message>
        <source>Not enough points: the expansion needs %1 points, you have %2.</source>
        <translation>点数不足：扩容需要 %1 点，现在有 %2 点。</translation>
    </message>
</context>
<context>
    <name>KnowledgeBaseItemDialog</name>
    <message>
        <source>Matching keywords</source>
        <translation>匹配关键词</translation>
    </message>
    <message>
        <source>e.g. recommendation system cold start</source>
        <translation>例如：推荐系统 冷启动 怎么解决</translation>
    </message>
    <message>
        <source>Use project names, tech stacks, experience keywords, and follow-up angles; full questions also work.</source>
        <translation>写项目名、技术栈、经历关键词和追问方向；也可以写完整问题。</translation>
    </message>
    <message>
        <source>Reference answer</source>
        <translation>参考答案</translation>
    </message>
    <message>
        <source>Include key facts, reasoning, examples, and citeable details.</source>
        <translation>写高质量参考答案，包含关键事实、思路、案例和可引用细节。</translation>
    </message>
    <message>
        <source>The AI will use it after a keyword match and apply the current answer style.</source>
        <translation>AI 会在匹配后结合当前回答风格使用。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>KnowledgeBaseItemDisplayScreen</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Matching keywords</source>
        <translation>匹配关键词</translation>
    </message>
    <message>
        <source>e.g. recommendation system cold start</source>
        <translation>例如：推荐系统 冷启动 怎么解决</translation>
    </message>
    <message>
        <source>Use project names, tech stacks, experience keywords, and follow-up angles; full questions also work.</source>
        <translation>写项目名、技术栈、经历关键词和追问方向；也可以写完整问题。</translation>
    </message>
    <message>
        <source>Reference answer</source>
        <translation>参考答案</translation>
    </message>
    <message>
        <source>Include key facts, reasoning, examples, and citeable details.</source>
        <translation>写高质量参考答案，包含关键事实、思路、案例和可引用细节。</translation>
    </message>
    <message>
        <source>The AI will use it after a keyword match and apply the current answer style.</source>
        <translation>AI 会在匹配后结合当前回答风格使用。</translation>
    </message>
    <message>
        <source>Save changes</source>
        <translation>保存修改</translation>
    </message>
    <message>
        <source>You have unsaved changes, do you want to save?</source>
        <translation>您有未保存的修改，是否要保存？</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>不保存</translation>
    </message>
</context>
<context>
    <name>KnowledgeBaseItemEditor</name>
    <message>
        <source>Knowledge item</source>
        <translation>知识条目</translation>
    </message>
    <message>
        <source>Add knowledge item</source>
        <translation>添加知识条目</translation>
    </message>
    <message>
        <source>Enter matching keywords and a reference answer</source>
        <translation>请填写匹配关键词和参考答案</translation>
    </message>
    <message>
        <source>An error occurred, please try again later.</source>
        <translation>出错了，请稍后再试。</translation>
    </message>
    <message>
        <source>Updated successfully</source>
        <translation>更新成功</translation>
    </message>
</context>
<context>
    <name>KnowledgeBaseItemRow</name>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
</context>
<context>
    <name>KnowledgeBasePageModel</name>
    <message>
        <source>Knowledge base full. Expand by 50 items for 250 points, valid for one year.</source>
        <translation>知识库满了。扩容 250 点 / 50 条，一年有效。</translation>
    </message>
    <message>
        <source>%1 more items fit. Expand by 50 items for 250 points, valid for one year.</source>
        <translation>还能加 %1 条。扩容 250 点 / 50 条，一年有效。</translation>
    </message>
</context>
<context>
    <name>KnowledgeBaseScreen</name>
    <message>
        <source>Materials</source>
        <translation>资料</translation>
    </message>
    <message>
        <source>Knowledge base</source>
        <translation>知识库</translation>
    </message>
    <message>
        <source>In interviews the AI looks here first and answers with your own experience and words</source>
        <translation>面试时 AI 先查这里，按你自己的经历和说法回答</translation>
    </message>
    <message>
        <source>Reading capacity</source>
        <translation>正在读取容量</translation>
    </message>
    <message>
        <source>Could not read the capacity</source>
        <translation>容量读取失败</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>All Q&amp;A</source>
        <translation>全部问答</translation>
    </message>
    <message numerus="yes">
        <source>%n item(s)</source>
        <translation>
            <numerusform>%n 条</numerusform>
        </translation>
    </message>
    <message>
        <source>Add item</source>
        <translation>添加条目</translation>
    </message>
    <message>
        <source>Failed to load</source>
        <translation>加载失败</translation>
    </message>
    <message>
        <source>No knowledge items yet</source>
        <translation>还没有知识条目</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this item?</source>
        <translation>确定要删除这个知识条目吗？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>KnowledgeBaseUsageBar</name>
    <message>
        <source>%1 / %2 items used</source>
        <translation>已用 %1 / %2 条</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>扩容</translation>
    </message>
</context>
<context>
    <name>LandingAgreementLine</name>
    <message>
        <source>I have read and agree to the </source>
        <translation>我已阅读并同意</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>用户协议</translation>
    </message>
    <message>
        <source> and </source>
        <translation>和</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>隐私政策</translation>
    </message>
</context>
<context>
    <name>LandingAgreementSheet</name>
    <message>
        <source>Please read and agree to the agreement</source>
        <translation>请阅读并同意协议</translation>
    </message>
    <message>
        <source>I have read and agree to the</source>
        <translation>我已阅读并同意</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>《用户协议》</translation>
    </message>
    <message>
        <source> and </source>
        <translation>和</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>《隐私政策》</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Agree</source>
        <translation>同意</translation>
    </message>
</context>
<context>
    <name>LandingBadge</name>
    <message>
        <source>Verified user · offer confirmed</source>
        <translation>真实用户 · offer 已核实</translation>
    </message>
</context>
<context>
    <name>LandingCompactView</name>
    <message>
        <source>Quendrel</source>
        <translation>Kestrova</translation>
    </message>
    <message>
        <source>Works with common remote-interview platforms</source>
        <translation>支持常见远程面试平台</translation>
    </message>
    <message>
        <source>By capturing system audio to read the interview, it works with virtually any meeting or remote-interview platform.</source>
        <translation>通过捕捉音频识别面试内容，理论上支持所有会议 / 远程面试平台。</translation>
    </message>
    <message>
        <source>Core Features</source>
        <translation>核心功能</translation>
    </message>
    <message>
        <source>What our users say</source>
        <translation>用过的人怎么说</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始使用</translation>
    </message>
</context>
<context>
    <name>LandingContent</name>
    <message>
        <source>AI Interview Copilot</source>
        <translation>AI面试辅助</translation>
    </message>
    <message>
        <source>Real-time insights, tailored advice, instant feedback</source>
        <translation>获取实时反馈，轻松应对各类面试</translation>
    </message>
    <message>
        <source>Resume Builder</source>
        <translation>简历优化</translation>
    </message>
    <message>
        <source>Create and manage multiple resumes, support PDF/DOCX import</source>
        <translation>创建和管理多份简历，支持PDF/DOCX导入</translation>
    </message>
    <message>
        <source>Mobile App Developer - Apple</source>
        <translation>移动应用开发-小米</translation>
    </message>
    <message>
        <source>24K/mo</source>
        <translation>24K</translation>
    </message>
    <message>
        <source>Couldn&apos;t be bothered hooking up a laptop for the video round—just propped my phone in auto mode, glanced at the keywords and picked it right up. Smooth the whole way through.</source>
        <translation>视频面懒得连电脑，手机开自动模式往旁边一摆，问到的点瞄一眼关键词就接上了，整场下来挺稳。</translation>
    </message>
    <message>
        <source>Backend Engineer - TikTok</source>
        <translation>后端开发-字节跳动</translation>
    </message>
    <message>
        <source>35K/mo</source>
        <translation>35K</translation>
    </message>
    <message>
        <source>The system-design rounds really grilled me. It doesn&apos;t answer for you—it just flags which trade-offs are easy to miss, and you carry the thread yourself. The direction was always on point.</source>
        <translation>系统设计那几轮被追得挺狠，它不替我答，就提醒我哪些取舍点容易漏，方向自己接着说，大方向一直对。</translation>
    </message>
    <message>
        <source>Product Manager - Amazon</source>
        <translation>产品经理-腾讯</translation>
    </message>
    <message>
        <source>20K/mo</source>
        <translation>20K</translation>
    </message>
    <message>
        <source>I was unsure going into the PM loop. When they dug into methodology and how I&apos;d break down requirements, it slipped me a thread in real time and I framed it around projects I&apos;d actually shipped. Once it flowed, I felt steady.</source>
        <translation>面产品这套本来心里没底，问到方法论、需求怎么拆，它实时递个思路，我拿以前做过的项目往里套着讲，聊开了反而稳。</translation>
    </message>
    <message>
        <source>Offers</source>
        <translation>用户顺利入职</translation>
    </message>
    <message>
        <source>Satisfaction rate</source>
        <translation>用户满意率</translation>
    </message>
    <message>
        <source>Languages</source>
        <translation>支持语言</translation>
    </message>
</context>
<context>
    <name>LandingExpandedView</name>
    <message>
        <source>Quendrel</source>
        <translation>Kestrova</translation>
    </message>
    <message>
        <source>Real-time interview help · resume tools · with you every step</source>
        <translation>实时面试辅助 · 简历优化 · 全程陪练你拿下理想职位</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始使用</translation>
    </message>
    <message>
        <source>Please agree to the terms and privacy policy first</source>
        <translation>请先同意用户协议和隐私政策</translation>
    </message>
    <message>
        <source>Works with common remote-interview platforms</source>
        <translation>支持常见远程面试平台</translation>
    </message>
    <message>
        <source>By capturing system audio to read the interview, it works with virtually any meeting or remote-interview platform.</source>
        <translation>通过捕捉音频识别面试内容，理论上支持所有会议 / 远程面试平台。</translation>
    </message>
    <message>
        <source>Core Features</source>
        <translation>核心功能</translation>
    </message>
    <message>
        <source>What our users say</source>
        <translation>用过的人怎么说</translation>
    </message>
</context>
<context>
    <name>LandingHeadline</name>
    <message>
        <source>Your AI interview copilot — from résumé to landing the </source>
        <translation>AI 面试助手，从简历到面试通关，助你拿下心仪 </translation>
    </message>
</context>
<context>
    <name>LandingViewModel</name>
    <message>
        <source>Terms of Use</source>
        <translation>《用户协议》</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>《隐私政策》</translation>
    </message>
</context>
<context>
    <name>LikelyQuestionsPanel</name>
    <message>
        <source>Add the job again</source>
        <translation>重新添加岗位</translation>
    </message>
    <message>
        <source>Analyze again</source>
        <translation>重新分析</translation>
    </message>
    <message>
        <source>Analyze resume</source>
        <translation>分析简历</translation>
    </message>
    <message>
        <source>Analyze this resume and the questions an interviewer is most likely to ask you appear here.</source>
        <translation>分析这份简历后，这里会列出面试官最可能问你的问题。</translation>
    </message>
    <message>
        <source>Analyzing this job; the questions appear here when it is done.</source>
        <translation>正在分析这个岗位，好了会自动显示</translation>
    </message>
    <message>
        <source>Analyzing this resume; the questions appear here when it is done.</source>
        <translation>正在分析这份简历，好了会自动显示</translation>
    </message>
    <message>
        <source>Could not read the analysis. Check the network and try again.</source>
        <translation>没读到分析结果，检查网络后重试。</translation>
    </message>
    <message>
        <source>From the analysis of the job above; it follows when you change the job.</source>
        <translation>来自上面这个岗位的分析，换岗位会跟着变</translation>
    </message>
    <message>
        <source>From the analysis of the job on the left; it follows when you change the job.</source>
        <translation>来自左边这个岗位的分析，换岗位会跟着变</translation>
    </message>
    <message>
        <source>From the analysis of the resume above; it follows when you change the resume.</source>
        <translation>来自上面这份简历的分析，换简历会跟着变</translation>
    </message>
    <message>
        <source>From the analysis of the resume on the left; it follows when you change the resume.</source>
        <translation>来自左边这份简历的分析，换简历会跟着变</translation>
    </message>
    <message>
        <source>Import a resume and the questions an interviewer is most likely to ask you appear here.</source>
        <translation>导入简历后，这里会列出面试官最可能问你的问题。</translation>
    </message>
    <message>
        <source>Import resume</source>
        <translation>导入简历</translation>
    </message>
    <message>
        <source>Likely questions in this interview</source>
        <translation>这场可能会问</translation>
    </message>
    <message>
        <source>My answer is in the knowledge base</source>
        <translation>我的回答已存进知识库</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>See the full analysis</source>
        <translation>看完整分析</translation>
    </message>
    <message>
        <source>See the full analysis · %1 questions in all</source>
        <translation>看完整分析 · 共 %1 个问题</translation>
    </message>
    <message>
        <source>The analysis of this job failed. Add it again; once it is analyzed, the likely questions appear here.</source>
        <translation>这个岗位没分析成功。重新添加一次，分析好后这里会列出可能会问的题。</translation>
    </message>
    <message>
        <source>The analysis of this resume failed. Analyze it again and the likely questions appear here.</source>
        <translation>这份简历没分析成功。重新分析后，这里会列出可能会问的题。</translation>
    </message>
    <message>
        <source>This analysis lists no questions.</source>
        <translation>这次分析没有列出问题。</translation>
    </message>
    <message>
        <source>This job&apos;s analysis is of an older version and has no predicted questions. Add the job again to see the likely questions.</source>
        <translation>这个岗位的分析是旧版的，没有预测问题。重新添加这个岗位，就能看到可能会问的题。</translation>
    </message>
    <message>
        <source>Write my answer</source>
        <translation>写我的回答</translation>
    </message>
    <message>
        <source>Write your answer and it goes into the knowledge base; in the interview the AI answers your way.</source>
        <translation>写下你的回答会存进知识库，面试时 AI 照你的说法答</translation>
    </message>
</context>
<context>
    <name>ListSectionEditorScreen</name>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
</context>
<context>
    <name>LoginCodeScreen</name>
    <message>
        <source>Code has been sent to</source>
        <comment>SMS</comment>
        <translation>短信已发送至</translation>
    </message>
    <message>
        <source>Code has been sent to</source>
        <comment>e-mail</comment>
        <translation>验证码已发送至</translation>
    </message>
    <message>
        <source>Please enter the verification code</source>
        <translation>请输入验证码</translation>
    </message>
    <message>
        <source>Verification code</source>
        <translation>验证码</translation>
    </message>
</context>
<context>
    <name>LoginModeSwitch</name>
    <message>
        <source>Email code</source>
        <translation>邮箱验证码</translation>
    </message>
    <message>
        <source>Password login</source>
        <translation>密码登录</translation>
    </message>
    <message>
        <source>SMS code</source>
        <translation>短信验证码</translation>
    </message>
</context>
<context>
    <name>LoginScreen</name>
    <message>
        <source>Change email</source>
        <translation>修改邮箱</translation>
    </message>
    <message>
        <source>Change phone</source>
        <translation>修改手机号</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>邮箱</translation>
    </message>
    <message>
        <source>Enter a valid email address</source>
        <translation>请输入正确的邮箱地址</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>请输入密码</translation>
    </message>
    <message>
        <source>Enter your email</source>
        <translation>请输入邮箱</translation>
    </message>
    <message>
        <source>Forgot password?</source>
        <translation>忘记密码？</translation>
    </message>
    <message>
        <source>Get code</source>
        <translation>获取验证码</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>隐藏密码</translation>
    </message>
    <message>
        <source>If you registered with a phone number, sign in with your phone first and link your email in Account &amp; security. Otherwise, a new account will be created.</source>
        <translation>已用手机号注册过的，请先用手机号登录，再到「账号与安全」绑定邮箱，否则会注册成新账号。</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>手机号</translation>
    </message>
    <message>
        <source>Please enter a valid phone number</source>
        <translation>请输入正确的手机号</translation>
    </message>
    <message>
        <source>Please enter the verification code</source>
        <translation>请输入验证码</translation>
    </message>
    <message>
        <source>Please enter your phone number</source>
        <translation>请输入手机号</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>《隐私政策》</translation>
    </message>
    <message>
        <source>Resend</source>
        <translation>重新发送</translation>
    </message>
    <message>
        <source>Resend code in %1 seconds</source>
        <translation>%1秒后重新发送</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>显示密码</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>《用户协议》</translation>
    </message>
    <message>
        <source>Verification code</source>
        <translation>验证码</translation>
    </message>
</context>
<context>
    <name>LoginViewModel</name>
    <message>
        <source>Log in with an SMS code, then reset your password in Account &amp; security.</source>
        <translation>先通过短信验证码登录，再到账号与安全重设密码。</translation>
    </message>
    <message>
        <source>Phone number or password is incorrect. You can use an SMS code.</source>
        <translation>手机号或密码错误，可以使用验证码登录</translation>
    </message>
</context>
<context>
    <name>MacDesktopAudioCapture</name>
    <message>
        <source>Microphone access was not granted. Allow it in the system settings and try again.</source>
        <translation>未获得麦克风权限，请在系统设置中允许后重试。</translation>
    </message>
    <message>
        <source>No audio source was selected for capture.</source>
        <translation>未选择可采集的音频来源。</translation>
    </message>
    <message>
        <source>Reconnecting the microphone after a device change failed: %1</source>
        <translation>麦克风设备变化后重新连接失败：%1</translation>
    </message>
    <message>
        <source>Starting audio capture was cancelled.</source>
        <translation>音频采集启动已取消。</translation>
    </message>
    <message>
        <source>The microphone device changed. Reconnecting.</source>
        <translation>麦克风设备变化，正在重新连接。</translation>
    </message>
    <message>
        <source>The microphone is reconnected.</source>
        <translation>麦克风已重新连接。</translation>
    </message>
</context>
<context>
    <name>MacDesktopAudioSource</name>
    <message>
        <source>Allow screen and system audio recording in System Settings, then restart the app and try again.</source>
        <translation>请在系统设置里允许屏幕与系统音频权限，重启 App 后再试。</translation>
    </message>
    <message>
        <source>No microphone found. Connect a microphone and try again.</source>
        <translation>未检测到麦克风设备，请连接麦克风后重试。</translation>
    </message>
    <message>
        <source>Please allow microphone access first.</source>
        <translation>请先允许麦克风权限。</translation>
    </message>
</context>
<context>
    <name>MacScreenshotCapture</name>
    <message>
        <source>A question capture is already running. Finish the current selection first.</source>
        <translation>已经在截取题目，请先完成当前框选。</translation>
    </message>
    <message>
        <source>Capturing the screen failed. Check the screen recording permission and try again.</source>
        <translation>截取屏幕失败，请确认屏幕录制权限后重试。</translation>
    </message>
    <message>
        <source>Encoding the screenshot failed. Please capture again.</source>
        <translation>编码截图失败，请重新截取。</translation>
    </message>
    <message>
        <source>Encoding the screenshot failed. Please capture the question again.</source>
        <translation>编码截图失败，请重新截取题目。</translation>
    </message>
    <message>
        <source>No capturable content was found for the current screen.</source>
        <translation>无法找到当前屏幕的可截取内容。</translation>
    </message>
    <message>
        <source>No screen is available to capture the question.</source>
        <translation>未找到可用屏幕，无法截取题目。</translation>
    </message>
    <message>
        <source>No screen is available to capture.</source>
        <translation>未找到可用屏幕，无法截图。</translation>
    </message>
    <message>
        <source>Screen recording is not allowed. Allow it in the system settings and try again.</source>
        <translation>未获得屏幕录制权限，请在系统设置中允许后重试。</translation>
    </message>
    <message>
        <source>The current screen cannot be identified.</source>
        <translation>无法识别当前屏幕。</translation>
    </message>
    <message>
        <source>The screenshot area is too small. Please capture again.</source>
        <translation>截图区域太小，请重新截取。</translation>
    </message>
    <message>
        <source>The selected area is too small. Please select the question again.</source>
        <translation>框选区域太小，请重新截取题目。</translation>
    </message>
</context>
<context>
    <name>MacScreenshotSelectionOverlayView</name>
    <message>
        <source>Drag to select the question area, press Esc to cancel</source>
        <translation>拖拽框选题目区域，按 Esc 取消</translation>
    </message>
</context>
<context>
    <name>MainApp</name>
    <message>
        <source>Your session has expired. Please sign in again.</source>
        <translation>登录已过期，请重新登录</translation>
    </message>
</context>
<context>
    <name>MaterialsDateLabel</name>
    <message>
        <source>%1/%2</source>
        <comment>month/day</comment>
        <translation>%1月%2日</translation>
    </message>
    <message>
        <source>%3/%1/%2</source>
        <comment>year/month/day</comment>
        <translation>%3年%1月%2日</translation>
    </message>
</context>
<context>
    <name>MaterialsHubViewModel</name>
    <message>
        <source>%1 in total</source>
        <translation>共 %1 份</translation>
    </message>
    <message>
        <source>All %1 resumes</source>
        <translation>全部 %1 份简历</translation>
    </message>
    <message>
        <source>An error occurred, please try again later.</source>
        <translation>出错了，请稍后再试。</translation>
    </message>
    <message>
        <source>Analysis failed</source>
        <translation>分析失败</translation>
    </message>
    <message>
        <source>Analysis unavailable</source>
        <translation>暂无分析状态</translation>
    </message>
    <message>
        <source>Analyzed</source>
        <translation>已分析</translation>
    </message>
    <message>
        <source>Analyzing</source>
        <translation>分析中</translation>
    </message>
    <message>
        <source>Education</source>
        <translation>教育经历</translation>
    </message>
    <message>
        <source>Experience</source>
        <translation>工作经历</translation>
    </message>
    <message>
        <source>Not analyzed</source>
        <translation>尚未分析</translation>
    </message>
    <message>
        <source>Not enough points</source>
        <translation>Kestrova点不足</translation>
    </message>
    <message>
        <source>Only PDF or Docx files are supported, and the file size must be less than 8MB</source>
        <translation>仅支持上传PDF或者Docx文件，文件大小不超过8MB</translation>
    </message>
    <message>
        <source>Personal Info</source>
        <translation>个人信息</translation>
    </message>
    <message>
        <source>Projects</source>
        <translation>项目经历</translation>
    </message>
    <message>
        <source>The import price changed. Please review it again.</source>
        <translation>导入价格已更新，请重新确认</translation>
    </message>
    <message>
        <source>Unable to confirm the import price. Please try again.</source>
        <translation>暂时无法确认导入价格，请稍后重试</translation>
    </message>
    <message>
        <source>Untitled resume</source>
        <translation>未命名简历</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>更新失败</translation>
    </message>
    <message>
        <source>Updated %1</source>
        <translation>%1更新</translation>
    </message>
    <message>
        <source>Updating analysis</source>
        <translation>分析更新中</translation>
    </message>
    <message>
        <source>View all resumes</source>
        <translation>查看全部简历</translation>
    </message>
</context>
<context>
    <name>MaterialsPageTitle</name>
    <message>
        <source>Materials</source>
        <translation>资料</translation>
    </message>
</context>
<context>
    <name>MaterialsStudySection</name>
    <message>
        <source>Interview question bank</source>
        <translation>面经题库</translation>
    </message>
    <message>
        <source>Real interview questions by company, role and topic</source>
        <translation>按公司、岗位和知识点看真实面试题</translation>
    </message>
    <message>
        <source>Study</source>
        <translation>学习</translation>
    </message>
</context>
<context>
    <name>MicrophoneSettingsDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Require permission</source>
        <translation>请求权限</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>You need to grant microphone permission to record audio messages.</source>
        <translation>录制语音消息需要麦克风权限。请允许访问麦克风。</translation>
    </message>
</context>
<context>
    <name>MockInterviewAudio</name>
    <message>
        <source>%1 must be a Boolean.</source>
        <translation>%1 必须是布尔值。</translation>
    </message>
    <message>
        <source>%1 must be a Uint8List.</source>
        <translation>%1 必须是 Uint8List。</translation>
    </message>
    <message>
        <source>%1 must be a string.</source>
        <translation>%1 必须是字符串。</translation>
    </message>
    <message>
        <source>A new response cannot start with empty PCM.</source>
        <translation>新的 response 不能从空 PCM 开始。</translation>
    </message>
    <message>
        <source>Cannot configure voice processing: %1</source>
        <translation>无法配置系统 Voice Processing：%1</translation>
    </message>
    <message>
        <source>Empty PCM can only be the final marker of an existing response.</source>
        <translation>空 PCM 只能作为已有 response 的最终 marker。</translation>
    </message>
    <message>
        <source>Microphone access has not been granted.</source>
        <translation>未获得麦克风权限。</translation>
    </message>
    <message>
        <source>Microphone audio conversion failed.</source>
        <translation>麦克风音频转换失败。</translation>
    </message>
    <message>
        <source>No microphone input format is available.</source>
        <translation>当前没有可用的麦克风输入格式。</translation>
    </message>
    <message>
        <source>PCM must be S16LE data of an even number of bytes.</source>
        <translation>PCM 必须是偶数字节的 S16LE 数据。</translation>
    </message>
    <message>
        <source>PCM must be non-empty S16LE data of an even number of bytes.</source>
        <translation>PCM 必须是非空、偶数字节的 S16LE 数据。</translation>
    </message>
    <message>
        <source>The audio engine failed to start: %1</source>
        <translation>音频引擎启动失败：%1</translation>
    </message>
    <message>
        <source>The audio engine has been released.</source>
        <translation>音频引擎已经释放。</translation>
    </message>
    <message>
        <source>The audio engine has not started.</source>
        <translation>音频引擎尚未启动。</translation>
    </message>
    <message>
        <source>The echo canceller cannot run at this sample rate.</source>
        <translation>回声消除无法在此采样率下运行。</translation>
    </message>
    <message>
        <source>The native audio channel has been released.</source>
        <translation>原生音频 channel 已释放。</translation>
    </message>
    <message>
        <source>The playback queue has reached its hard limit of 120 seconds.</source>
        <translation>播放队列已达到 120 秒硬上限。</translation>
    </message>
    <message>
        <source>The previous response has not received isFinal yet; responses cannot be interleaved.</source>
        <translation>前一个 response 尚未收到 isFinal，不能交错写入。</translation>
    </message>
    <message>
        <source>The request belongs to an audio generation that has ended.</source>
        <translation>请求属于已结束的音频 generation。</translation>
    </message>
    <message>
        <source>The request does not belong to the current audio generation.</source>
        <translation>请求不属于当前音频 generation。</translation>
    </message>
    <message>
        <source>The response has ended and cannot be written to.</source>
        <translation>response 已结束，不能继续写入。</translation>
    </message>
    <message>
        <source>The system did not confirm the voice processing configuration.</source>
        <translation>系统没有确认 Voice Processing 配置。</translation>
    </message>
    <message>
        <source>The voice processing configuration changed after start.</source>
        <translation>启动后 Voice Processing 配置发生变化。</translation>
    </message>
    <message>
        <source>There is no response that can be interrupted.</source>
        <translation>当前没有可打断的 response。</translation>
    </message>
    <message>
        <source>arguments must be a map.</source>
        <translation>arguments 必须是 map。</translation>
    </message>
    <message>
        <source>clientLeaseId must not be empty.</source>
        <translation>clientLeaseId 不能为空。</translation>
    </message>
    <message>
        <source>generation must be a positive integer.</source>
        <translation>generation 必须是正整数。</translation>
    </message>
    <message>
        <source>responseId does not match the response that is playing.</source>
        <translation>responseId 与当前播放 response 不一致。</translation>
    </message>
    <message>
        <source>responseId must be unique within a generation.</source>
        <translation>同一 generation 内 responseId 必须唯一。</translation>
    </message>
    <message>
        <source>responseId must not be empty.</source>
        <translation>responseId 不能为空。</translation>
    </message>
</context>
<context>
    <name>MockInterviewFailure</name>
    <message>
        <source>Allow Kestrova to use the microphone in System Settings, then check again.</source>
        <translation>请前往系统设置允许“Kestrova”访问麦克风，然后重新检查。</translation>
    </message>
    <message>
        <source>Check the network connection and try again.</source>
        <translation>请检查网络连接后重试。</translation>
    </message>
    <message>
        <source>Connection problem</source>
        <translation>连接遇到问题</translation>
    </message>
    <message>
        <source>Microphone access needed</source>
        <translation>需要麦克风权限</translation>
    </message>
    <message>
        <source>Not enough Kestrova points</source>
        <translation>Kestrova点不足</translation>
    </message>
    <message>
        <source>Please try again later.</source>
        <translation>请稍后重试。</translation>
    </message>
    <message>
        <source>Switch the audio device and try again.</source>
        <translation>请切换音频设备后重试。</translation>
    </message>
    <message>
        <source>The audio device could not be prepared</source>
        <translation>音频设备准备失败</translation>
    </message>
    <message>
        <source>The mock interview cannot start right now</source>
        <translation>暂时无法开始模拟面试</translation>
    </message>
    <message>
        <source>Top up before starting a mock interview.</source>
        <translation>请充值后再开始模拟面试。</translation>
    </message>
</context>
<context>
    <name>NextInterviewCard</name>
    <message>
        <source>Advanced mode</source>
        <translation>高级模式</translation>
    </message>
    <message>
        <source>Automatic mode</source>
        <translation>自动模式</translation>
    </message>
    <message>
        <source>Answers on</source>
        <translation>答案在</translation>
    </message>
    <message>
        <source>This computer</source>
        <translation>这台电脑上看</translation>
    </message>
    <message>
        <source>My phone (relayed)</source>
        <translation>手机上看（转发）</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>简历</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>导入</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>更换</translation>
    </message>
    <message>
        <source>Job</source>
        <translation>岗位</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Adjust</source>
        <translation>调整</translation>
    </message>
    <message>
        <source>Buy points</source>
        <translation>购买点数</translation>
    </message>
    <message>
        <source>Start interview</source>
        <translation>开始面试</translation>
    </message>
    <message>
        <source>Interview settings could not be read. Tap here to try again</source>
        <translation>面试设置没读到，点这里重试</translation>
    </message>
    <message>
        <source>Practice first ›</source>
        <translation>先模拟一场 ›</translation>
    </message>
    <message>
        <source>Practice first · the AI interviewer asks you for this job ›</source>
        <translation>先模拟一场 · AI 面试官按这个岗位先问你一遍 ›</translation>
    </message>
    <message>
        <source>Kestrova not installed on the computer yet?</source>
        <translation>电脑上还没装Kestrova？</translation>
    </message>
    <message>
        <source>Scan to connect the computer</source>
        <translation>扫码连接电脑</translation>
    </message>
    <message>
        <source>On the computer: choose &quot;My phone (relayed)&quot; on the home screen and press &quot;Start relaying&quot;; a QR code appears on the screen</source>
        <translation>电脑上：首页选「手机上看（转发）」，点「开始转发」，屏幕上会出现二维码</translation>
    </message>
</context>
<context>
    <name>OverlayCard</name>
    <message>
        <source>Kestrova · Floating panel</source>
        <translation>Kestrova · 悬浮窗</translation>
    </message>
    <message>
        <source>Waiting for the interview answer…</source>
        <translation>等待面试答案…</translation>
    </message>
    <message>
        <source>⌃⌥⌘   ←→ switch    ↑↓ scroll    =− zoom</source>
        <translation>⌃⌥⌘   ←→ 切题    ↑↓ 滚动    =− 缩放</translation>
    </message>
</context>
<context>
    <name>PaymentPanel</name>
    <message>
        <source>WeChat Pay</source>
        <translation>微信支付</translation>
    </message>
    <message>
        <source>Alipay</source>
        <translation>支付宝</translation>
    </message>
    <message>
        <source>Processing your payment request...</source>
        <translation>正在处理您的支付请求...</translation>
    </message>
    <message>
        <source>Scan this QR code with WeChat to complete payment</source>
        <translation>请使用微信扫描二维码完成支付</translation>
    </message>
    <message>
        <source>QR code expired</source>
        <translation>二维码已过期</translation>
    </message>
    <message>
        <source>Get a new one</source>
        <translation>重新生成</translation>
    </message>
    <message>
        <source>Copy payment link</source>
        <translation>复制支付链接</translation>
    </message>
    <message>
        <source>I have paid</source>
        <translation>我已完成支付</translation>
    </message>
    <message>
        <source>Order expired, please buy again</source>
        <translation>订单已过期，请重新购买</translation>
    </message>
    <message>
        <source>The payment page is open. After paying, return here to confirm the order status.</source>
        <translation>支付页已打开。完成支付后，回到这里确认到账状态。</translation>
    </message>
    <message>
        <source>Reopen payment page</source>
        <translation>重新打开支付页</translation>
    </message>
    <message>
        <source>Confirm payment</source>
        <translation>确认支付</translation>
    </message>
</context>
<context>
    <name>Paywall</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Buy points</source>
        <translation>充值点数</translation>
    </message>
    <message>
        <source>First top-up </source>
        <translation>第一次充值 </translation>
    </message>
    <message>
        <source>30%</source>
        <extracomment>The large figure of the first-order discount title.</extracomment>
        <translation>7</translation>
    </message>
    <message>
        <source> off</source>
        <extracomment>After the large figure of the first-order discount title.</extracomment>
        <translation> 折</translation>
    </message>
    <message>
        <source>Back to point packs</source>
        <translation>返回选择点数</translation>
    </message>
    <message>
        <source>Failed to load products</source>
        <translation>加载产品失败</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Estimated at 30 minutes per interview</source>
        <translation>按每场面试 30 分钟估算</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
</context>
<context>
    <name>PermissionCard</name>
    <message>
        <source>On</source>
        <translation>已打开</translation>
    </message>
    <message>
        <source>Turn on</source>
        <translation>去打开</translation>
    </message>
</context>
<context>
    <name>PermissionGuideDialog</name>
    <message>
        <source>Two permissions are needed before you start</source>
        <translation>开始前需要打开两个权限</translation>
    </message>
    <message>
        <source>Microphone permission is needed before you start</source>
        <translation>开始前需要打开麦克风权限</translation>
    </message>
    <message>
        <source>Shown only the first time you start on this computer.</source>
        <translation>只在这台电脑第一次开始时出现。</translation>
    </message>
    <message>
        <source>Screen recording</source>
        <translation>屏幕录制</translation>
    </message>
    <message>
        <source>The system requires it to receive the interviewer&apos;s voice from this computer</source>
        <translation>macOS 要求打开它，才能收到电脑里面试官的声音</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>麦克风</translation>
    </message>
    <message>
        <source>No microphone found; plug in headphones or an external microphone and try again</source>
        <translation>没找到麦克风，插上耳机或外接麦克风后再试</translation>
    </message>
    <message>
        <source>Used to hear your answers</source>
        <translation>用来听你的回答</translation>
    </message>
    <message>
        <source>Used to hear the interviewer and you</source>
        <translation>用来听面试官和你的对话</translation>
    </message>
    <message>
        <source>After screen recording is on, the system asks to reopen Kestrova; your choices on the home stay, just press Start interview again.</source>
        <translation>打开屏幕录制后，系统会提示重新打开Kestrova；重新打开后，首页的选择都还在，再点一次开始面试即可。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
</context>
<context>
    <name>PersonalInfoEditorScreen</name>
    <message>
        <source>Email</source>
        <translation>邮箱</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>Personal Info</source>
        <translation>个人信息</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>电话</translation>
    </message>
</context>
<context>
    <name>PhoneSoundCheckPage</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Try the sound first</source>
        <translation>先试一下声音</translation>
    </message>
    <message>
        <source>First time in automatic mode: make sure the phone hears the interviewer clearly.</source>
        <translation>第一次用自动模式，先确认手机能听清面试官。</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>麦克风</translation>
    </message>
    <message>
        <source>The microphone did not open. Please allow Kestrova to use the microphone in the system settings.</source>
        <translation>麦克风没打开。请在系统设置里允许Kestrova使用麦克风。</translation>
    </message>
    <message>
        <source>Put the phone next to the interview device, close to its speaker</source>
        <translation>手机放在面试那台设备旁边，离喇叭近一点</translation>
    </message>
    <message>
        <source>Have the other side say something, or play any video on that device</source>
        <translation>让对方说句话，或在那台设备上随便放一段视频</translation>
    </message>
    <message>
        <source>That device must play aloud, without headphones</source>
        <translation>那台设备要外放，别戴耳机</translation>
    </message>
    <message>
        <source>This will not show again in automatic mode; to test again, tap Check sound under Adjust.</source>
        <translation>以后用自动模式不再出现；想再测，在「调整」里点检查声音。</translation>
    </message>
    <message>
        <source>Start interview</source>
        <translation>开始面试</translation>
    </message>
    <message>
        <source>Skip the check</source>
        <translation>跳过检测</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
</context>
<context>
    <name>PlaceholderScreen</name>
    <message>
        <source>This page is not available in this version yet.</source>
        <translation>此页面在当前版本中尚未开放。</translation>
    </message>
</context>
<context>
    <name>PointsPlanCard</name>
    <message>
        <source> points</source>
        <translation> 点</translation>
    </message>
</context>
<context>
    <name>PulseAudioCaptureBackend</name>
    <message>
        <source>Microphone capture failed to start: %1</source>
        <translation>麦克风采集启动失败：%1</translation>
    </message>
    <message>
        <source>No screen is available, so the computer&apos;s sound cannot be captured.</source>
        <translation>未找到可用屏幕，无法采集电脑系统声音。</translation>
    </message>
    <message>
        <source>The microphone&apos;s input format cannot be read.</source>
        <translation>无法读取麦克风输入格式。</translation>
    </message>
</context>
<context>
    <name>PurchaseViewModel</name>
    <message>
        <source>About %1 interviews, enough to apply widely</source>
        <translation>约 %1 场面试，海投也够用</translation>
    </message>
    <message>
        <source>About %1 interviews, try one or two companies first</source>
        <translation>约 %1 场面试，先试一两家</translation>
    </message>
    <message>
        <source>About %1 interviews, enough for a full job search</source>
        <translation>约 %1 场面试，够一次完整求职</translation>
    </message>
    <message>
        <source>%1 points · %2</source>
        <extracomment>The payment step&apos;s title: points, then the price with its currency (3000 points · ¥188).</extracomment>
        <translation>%1 点 · %2</translation>
    </message>
    <message>
        <source>Purchase successful! Thank you for your support</source>
        <translation>购买成功！感谢您的支持</translation>
    </message>
</context>
<context>
    <name>RatingDialogs</name>
    <message>
        <source>How&apos;s your experience?</source>
        <translation>您的体验如何？</translation>
    </message>
    <message>
        <source>Your rating is important to us. It helps us improve our product and provide better service.</source>
        <translation>您的评价对我们非常重要，它能帮助我们改进产品，为您提供更好的服务。</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>差</translation>
    </message>
    <message>
        <source>Average</source>
        <translation>一般</translation>
    </message>
    <message>
        <source>Good</source>
        <translation>好</translation>
    </message>
    <message>
        <source>Tell us more</source>
        <translation>告诉我们更多</translation>
    </message>
    <message>
        <source>Please tell us your suggestions, we will work hard to improve.</source>
        <translation>请告诉我们您的建议，我们将努力改进。</translation>
    </message>
    <message>
        <source>Enter your feedback...</source>
        <translation>在此输入您的反馈...</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>反馈</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
</context>
<context>
    <name>ResumeAnalysisHistoryScreen</name>
    <message>
        <source>Analysis history</source>
        <translation>分析历史</translation>
    </message>
    <message>
        <source>Not analyzed</source>
        <translation>尚未分析</translation>
    </message>
</context>
<context>
    <name>ResumeAnalysisTabStandIn</name>
    <message>
        <source>Not analyzed</source>
        <translation>尚未分析</translation>
    </message>
</context>
<context>
    <name>ResumeAnalysisWorkspaceView</name>
    <message>
        <source>Interview with this resume</source>
        <translation>带这份简历去面试</translation>
    </message>
    <message>
        <source>Not analyzed</source>
        <translation>尚未分析</translation>
    </message>
</context>
<context>
    <name>ResumeDetailViewModel</name>
    <message>
        <source>An error occurred, please try again later.</source>
        <translation>出错了，请稍后再试。</translation>
    </message>
</context>
<context>
    <name>ResumeDisplayScreen</name>
    <message>
        <source>Analysis history</source>
        <translation>分析历史</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Could not parse resume data</source>
        <translation>无法解析简历数据</translation>
    </message>
    <message>
        <source>Interview with this resume</source>
        <translation>带这份简历去面试</translation>
    </message>
    <message>
        <source>Switch resume</source>
        <translation>切换简历</translation>
    </message>
    <message>
        <source>Updated at</source>
        <translation>更新于</translation>
    </message>
</context>
<context>
    <name>ResumeDocumentEditor</name>
    <message>
        <source>Contact Information</source>
        <translation>联系方式</translation>
    </message>
    <message>
        <source>Experience</source>
        <translation>工作经历</translation>
    </message>
    <message>
        <source>Education</source>
        <translation>教育经历</translation>
    </message>
    <message>
        <source>Projects</source>
        <translation>项目经历</translation>
    </message>
</context>
<context>
    <name>ResumeImportCoordinator</name>
    <message>
        <source>A resume is already being imported</source>
        <translation>已有简历正在导入</translation>
    </message>
    <message>
        <source>No imports left</source>
        <translation>导入次数已用完</translation>
    </message>
    <message>
        <source>Not enough Kestrova points, please top up and try again</source>
        <translation>Kestrova点不足，请充值后重试</translation>
    </message>
    <message>
        <source>Resume upload failed, please try again</source>
        <translation>简历上传失败，请重试</translation>
    </message>
    <message>
        <source>The import price has changed, please confirm again</source>
        <translation>导入价格已更新，请重新确认</translation>
    </message>
    <message>
        <source>The resume import request failed</source>
        <translation>简历导入请求失败</translation>
    </message>
    <message>
        <source>The service returned a mismatched import job</source>
        <translation>服务端返回了不匹配的导入任务</translation>
    </message>
    <message>
        <source>The upload has expired, please choose the resume again</source>
        <translation>上传凭证已过期，请重新选择简历</translation>
    </message>
    <message>
        <source>Unable to confirm the signed-in account</source>
        <translation>无法确认当前登录账号</translation>
    </message>
    <message>
        <source>Unable to save the import state safely, please try again</source>
        <translation>无法安全保存导入状态，请重试</translation>
    </message>
</context>
<context>
    <name>ResumeImportPaymentDialog</name>
    <message>
        <source>Add points</source>
        <translation>去充值</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Confirm import</source>
        <translation>确认导入</translation>
    </message>
    <message>
        <source>No imports remaining. This import costs %1 points.</source>
        <translation>导入次数已用完，本次导入需 %1 Kestrova点</translation>
    </message>
    <message>
        <source>Not enough points</source>
        <translation>Kestrova点不足</translation>
    </message>
    <message>
        <source>Upload resume</source>
        <translation>导入简历</translation>
    </message>
    <message>
        <source>Current balance: %1</source>
        <translation>当前余额：%1</translation>
    </message>
</context>
<context>
    <name>ResumeImportStatusStrip</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Resume import</source>
        <translation>简历导入</translation>
    </message>
    <message>
        <source>Resume import: %1</source>
        <translation>简历导入：%1</translation>
    </message>
</context>
<context>
    <name>ResumeImportStripModel</name>
    <message>
        <source>Completed</source>
        <translation>处理完成</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>处理失败</translation>
    </message>
    <message>
        <source>Processing</source>
        <translation>处理中</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>排队中</translation>
    </message>
</context>
<context>
    <name>ResumeListScreen</name>
    <message>
        <source>Add job</source>
        <translation>添加岗位</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this resume?</source>
        <translation>确定要删除这份简历吗？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Choose a resume file</source>
        <translation>选择简历文件</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Delete resume</source>
        <translation>删除简历</translation>
    </message>
    <message>
        <source>Failed to load resumes</source>
        <translation>简历加载失败</translation>
    </message>
    <message>
        <source>Import resume</source>
        <translation>导入简历</translation>
    </message>
    <message>
        <source>Interview question bank</source>
        <translation>面经题库</translation>
    </message>
    <message>
        <source>Job descriptions</source>
        <translation>岗位</translation>
    </message>
    <message>
        <source>Knowledge base</source>
        <translation>知识库</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>正在加载</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>No resumes yet. PDF and Word files can be imported</source>
        <translation>还没有简历，支持导入 PDF 或 Word 文件</translation>
    </message>
    <message>
        <source>Prepare for the role you are applying for</source>
        <translation>按岗位 JD 准备面试</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Resume files (*.pdf *.docx)</source>
        <translation>简历文件 (*.pdf *.docx)</translation>
    </message>
    <message>
        <source>Resume title</source>
        <translation>简历名称</translation>
    </message>
    <message>
        <source>Resumes</source>
        <translation>简历</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>The AI learns your background from these during interviews</source>
        <translation>面试时 AI 据此了解你的背景</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>View JD analyses</source>
        <translation>查看全部岗位分析</translation>
    </message>
    <message>
        <source>View all</source>
        <translation>查看全部</translation>
    </message>
    <message>
        <source>Your JD analyses are on the JD analysis page</source>
        <translation>在岗位分析页查看你的 JD 分析</translation>
    </message>
    <message>
        <source>Your prepared answers, used during interviews</source>
        <translation>你准备好的回答，面试时 AI 会参考</translation>
    </message>
</context>
<context>
    <name>ResumeSaveGateDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Retry save</source>
        <translation>重试保存</translation>
    </message>
    <message>
        <source>Retry saving before analysis so the report includes your latest edits.</source>
        <translation>请先重试保存，再开始分析，避免报告遗漏刚才的修改。</translation>
    </message>
    <message>
        <source>Your latest changes are not saved</source>
        <translation>最新修改还没有保存</translation>
    </message>
</context>
<context>
    <name>ResumeSectionEditorViewModel</name>
    <message>
        <source>Add custom section</source>
        <translation>添加自定义模块</translation>
    </message>
</context>
<context>
    <name>ResumeView</name>
    <message>
        <source>Add custom section</source>
        <translation>添加自定义模块</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
</context>
<context>
    <name>ResumeWorkspaceBody</name>
    <message>
        <source>Interviewer view</source>
        <translation>面试官视角</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>简历内容</translation>
    </message>
</context>
<context>
    <name>SectionFields</name>
    <message>
        <source>Company</source>
        <translation>公司</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Degree &amp; Major</source>
        <translation>学位 &amp; 专业</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>描述</translation>
    </message>
    <message>
        <source>Job Title</source>
        <translation>职位</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>地点</translation>
    </message>
    <message>
        <source>Project Name</source>
        <translation>项目名称</translation>
    </message>
    <message>
        <source>Role</source>
        <translation>角色</translation>
    </message>
    <message>
        <source>School</source>
        <translation>学校</translation>
    </message>
</context>
<context>
    <name>SessionSettingsDialog</name>
    <message>
        <source>Session settings</source>
        <translation>本场设置</translation>
    </message>
    <message>
        <source>Changes apply at once and are used for later starts too.</source>
        <translation>改动马上生效，下次开始也用这些设置。</translation>
    </message>
    <message>
        <source>Recognition</source>
        <translation>识别</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>The language you and the interviewer speak</source>
        <translation>面试官和你说话用的语言</translation>
    </message>
    <message>
        <source>Professional terms</source>
        <translation>专业词识别</translation>
    </message>
    <message>
        <source>Sentence break</source>
        <translation>断句设置</translation>
    </message>
    <message>
        <source>How long a silence ends a sentence</source>
        <translation>静音多久算一句话说完</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 毫秒</translation>
    </message>
    <message>
        <source>Check sound</source>
        <translation>检查声音</translation>
    </message>
    <message>
        <source>Processing</source>
        <translation>处理</translation>
    </message>
    <message>
        <source>Processing region</source>
        <translation>处理区域</translation>
    </message>
    <message>
        <source>Answers</source>
        <translation>回答</translation>
    </message>
    <message>
        <source>Answer model</source>
        <translation>回答模型</translation>
    </message>
    <message>
        <source>Answer instruction</source>
        <translation>回答提示词</translation>
    </message>
    <message>
        <source>What the answers focus on and their tone</source>
        <translation>回答要遵循的重点和语气</translation>
    </message>
    <message>
        <source>Knowledge base</source>
        <translation>知识库</translation>
    </message>
    <message>
        <source>Use your own material in the answers</source>
        <translation>用你的个人资料辅助回答</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>20 more points per minute; off for every new interview</source>
        <translation>每分钟多 20 点，每场默认关闭</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
</context>
<context>
    <name>SettingScreen</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Account &amp; security</source>
        <translation>账号与安全</translation>
    </message>
    <message>
        <source>App</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Are you sure you want to logout?</source>
        <translation>确定要退出登录吗？</translation>
    </message>
    <message>
        <source>Buy Now</source>
        <translation>立即充值</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Contact us</source>
        <translation>联系我们</translation>
    </message>
    <message>
        <source>Delete account</source>
        <translation>注销账号</translation>
    </message>
    <message>
        <source>Font size</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>退出登录</translation>
    </message>
    <message>
        <source>Logout confirmation</source>
        <translation>退出登录</translation>
    </message>
    <message>
        <source>Others</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>Kestrova点余额</translation>
    </message>
    <message>
        <source>Privacy policy</source>
        <translation>隐私政策</translation>
    </message>
    <message>
        <source>Redeem Code</source>
        <translation>兑换码</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Terms of use</source>
        <translation>使用条款</translation>
    </message>
</context>
<context>
    <name>SettingViewModel</name>
    <message>
        <source>Already latest version</source>
        <translation>已经是最新版本了</translation>
    </message>
    <message>
        <source>An error occurred, please try again later.</source>
        <translation>出错了，请稍后再试。</translation>
    </message>
    <message>
        <source>Copied to clipboard</source>
        <translation>已复制到剪贴板</translation>
    </message>
    <message>
        <source>Customer Service</source>
        <translation>微信客服</translation>
    </message>
    <message>
        <source>Error while logging out</source>
        <translation>退出登录失败</translation>
    </message>
    <message>
        <source>Failed to check update</source>
        <translation>检查更新失败</translation>
    </message>
    <message>
        <source>Redeem Code</source>
        <translation>兑换码</translation>
    </message>
    <message>
        <source>Redeem failed, please confirm your code is correct and not expired</source>
        <translation>兑换失败，请确认您的兑换码是否正确，是否已过期</translation>
    </message>
    <message>
        <source>Redeem success, you get %1 points</source>
        <translation>兑换成功，您获得了 %1 点数</translation>
    </message>
    <message>
        <source>Redemption failed, please check if your code has been used</source>
        <translation>兑换失败，请确认您的兑换码是否已使用</translation>
    </message>
</context>
<context>
    <name>SidebarNav</name>
    <message>
        <source>Features</source>
        <translation>主要功能</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>学习资料</translation>
    </message>
    <message>
        <source>Quendrel</source>
        <translation>Kestrova</translation>
    </message>
</context>
<context>
    <name>SidebarUserFooter</name>
    <message>
        <source>Account menu</source>
        <translation>账号菜单</translation>
    </message>
    <message>
        <source>Are you sure you want to logout?</source>
        <translation>确定要退出登录吗？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>退出登录</translation>
    </message>
    <message>
        <source>Logout confirmation</source>
        <translation>退出登录</translation>
    </message>
    <message>
        <source>Purchase</source>
        <translation>购买</translation>
    </message>
</context>
<context>
    <name>SignInCodeSteps</name>
    <message>
        <source>Email or verification code is incorrect</source>
        <translation>邮箱或验证码错误</translation>
    </message>
    <message>
        <source>Failed to prove you are human</source>
        <translation>验证失败</translation>
    </message>
    <message>
        <source>Failed to send email verification code</source>
        <translation>发送邮箱验证码失败</translation>
    </message>
    <message>
        <source>Failed to send verification code</source>
        <translation>发送短信验证码失败</translation>
    </message>
    <message>
        <source>Login failed</source>
        <translation>登录失败</translation>
    </message>
</context>
<context>
    <name>SilenceTimeoutDialog</name>
    <message>
        <source>Sentence break</source>
        <translation>断句设置</translation>
    </message>
    <message>
        <source>How long the other side pauses before a sentence counts as finished. A small value answers faster but may cut a sentence; a large value cuts more accurately but waits longer.</source>
        <translation>对方停顿多久，算这句话说完了。数值小，回答出得快但容易把一句话切断；数值大，切得准但要多等一会儿。</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 毫秒</translation>
    </message>
    <message>
        <source>Range 250–2000 ms</source>
        <translation>范围 250–2000 毫秒</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>SmsCodeInputBoxes</name>
    <message>
        <source>Verification code</source>
        <translation>验证码</translation>
    </message>
</context>
<context>
    <name>SmsCodeLoginForm</name>
    <message>
        <source>Change email</source>
        <translation>修改邮箱</translation>
    </message>
    <message>
        <source>Change phone</source>
        <translation>修改手机号</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Resend</source>
        <translation>重新发送</translation>
    </message>
    <message>
        <source>Resend code in %1 seconds</source>
        <translation>%1秒后重新发送</translation>
    </message>
    <message>
        <source>Verification code</source>
        <translation>验证码</translation>
    </message>
</context>
<context>
    <name>SoundHeardState</name>
    <message>
        <source>Heard</source>
        <translation>已听到</translation>
    </message>
    <message>
        <source>Waiting for sound</source>
        <translation>等待声音</translation>
    </message>
</context>
<context>
    <name>ThirdPartyPaymentPanel</name>
    <message>
        <source>Failed to get payment link</source>
        <translation>获取支付链接失败</translation>
    </message>
    <message>
        <source>Unable to open payment link. Copy the link and open it in a browser.</source>
        <translation>无法打开支付链接，请复制链接后在浏览器打开</translation>
    </message>
    <message>
        <source>Order status abnormal, please try again later</source>
        <translation>订单状态异常，请稍后再试</translation>
    </message>
    <message>
        <source>Order refunded, please buy again</source>
        <translation>订单已退款，请重新购买</translation>
    </message>
    <message>
        <source>Order in progress, please try again later</source>
        <translation>订单正在支付中，请稍后再试</translation>
    </message>
    <message>
        <source>Payment link copied</source>
        <translation>支付链接已复制</translation>
    </message>
</context>
<context>
    <name>WriteMyAnswerComposer</name>
    <message>
        <source>Write your answer here</source>
        <translation>在这里写你的回答</translation>
    </message>
    <message>
        <source>Just write the key facts: what you did, the numbers, the results. The AI phrases it your way and never makes up experience for you.</source>
        <translation>写关键事实就行：做了什么、数字、结果。AI 会照你的说法组织语言，不会替你编经历。</translation>
    </message>
</context>
<context>
    <name>WriteMyAnswerDialog</name>
    <message>
        <source>Write my answer</source>
        <translation>写我的回答</translation>
    </message>
    <message>
        <source>Save to knowledge base</source>
        <translation>存进知识库</translation>
    </message>
</context>
<context>
    <name>WriteMyAnswerDiscardDialog</name>
    <message>
        <source>Discard this answer?</source>
        <translation>放弃这段回答？</translation>
    </message>
    <message>
        <source>What you wrote is not in the knowledge base yet and will not be kept after closing.</source>
        <translation>写的内容还没存进知识库，关掉后不会保留。</translation>
    </message>
    <message>
        <source>Keep writing</source>
        <translation>继续写</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>放弃</translation>
    </message>
</context>
<context>
    <name>WriteMyAnswerFullNotice</name>
    <message>
        <source>Knowledge base full</source>
        <translation>知识库满了</translation>
    </message>
    <message>
        <source>. Expand by 50 items for 250 points, valid for one year.</source>
        <translation>。扩容 250 点 / 50 条，一年有效。</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>扩容</translation>
    </message>
</context>
<context>
    <name>WriteMyAnswerScreen</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Write my answer</source>
        <translation>写我的回答</translation>
    </message>
    <message>
        <source>Save to knowledge base</source>
        <translation>存进知识库</translation>
    </message>
</context>
<context>
    <name>WriteMyAnswerViewModel</name>
    <message>
        <source>Knowledge base: %1 / %2 items used</source>
        <translation>知识库已用 %1 / %2 条</translation>
    </message>
    <message>
        <source>Saved to the knowledge base</source>
        <translation>已存进知识库</translation>
    </message>
    <message>
        <source>Save failed, please try again later</source>
        <translation>保存失败，请稍后重试</translation>
    </message>
</context>
</TS>
